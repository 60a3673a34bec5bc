// SPDX-License-Identifier: Apache-2.0
#pragma once
// Popup: the message dialog. It shows a localized title and description with a two-button group
// (confirm, decline) or a one-button group (OK), and runs a fixed action per dialog kind. It is
// shown and hidden as the UI elements "PopupBackground" and "Popup". The update notice's OK, which
// opens the store page, waits behind the parental gate when there is one. When the preference
// store cannot save (a data folder that cannot be written), it says so once, at start.

#include <atomic>
#include <mutex>
#include <string>

#include "engine/scene/Component.h"
#include "features/ui/PopupType.h"

namespace sc {

struct AppContext;
class ParentalGate;

class Popup : public Component {
public:
    static constexpr const char* kTypeName = "Popup";

    explicit Popup(AppContext& context);

    Node* Title = nullptr;
    Node* Description = nullptr;
    Node* ButtonGroupYesNo = nullptr;
    Node* ButtonGroupOK = nullptr;
    ParentalGate* gate = nullptr;  // set in the scene; may be absent

    void Pop(PopupType type, const std::string& titleKey, const std::string& descriptionKey,
             bool isYesNo, const std::string& extra);
    void Positive();
    void Negative();
    void OK();
    // Requests the update notice on the next frame; safe from any thread.
    void UpdatePopup() { isUpdatePopup = true; }
    void StorageFullPopup();
    void Start() override;
    void Update() override;

    // The store link the update notice opens; written before UpdatePopup, from any thread.
    void SetExternExtra(std::string link);
    std::string ExternExtra() const;

    PopupType Type() const { return type_; }
    int PopCount() const { return popCount_; }

    std::atomic<bool> isUpdatePopup{false};

private:
    void Hide();
    // The update notice's OK: hides, opens the store link, and asks for the notice again.
    void OpenStoreLink();
    AppContext& context_;
    PopupType type_ = PopupType::Information;
    std::string extra_;
    mutable std::mutex externMutex_;
    std::string externExtra_;
    int popCount_ = 0;
};

}  // namespace sc
