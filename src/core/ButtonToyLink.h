// SPDX-License-Identifier: Apache-2.0
#pragma once
// ButtonToyLink: swaps the toy-shop button's picture with the user-interface language: `buttonKO`
// while the language is exactly "Korean", `buttonNonKO` otherwise. The address the button opens
// follows the device language instead (SettingsManager::OnClickBuyToy), so the two can disagree.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Parts.h"

namespace sc {

class LocalizationService;
class Node;

class ButtonToyLink : public Component {
public:
    static constexpr const char* kTypeName = "ButtonToyLink";

    explicit ButtonToyLink(LocalizationService& service);
    ~ButtonToyLink() override;

    // Set in the scene.
    std::shared_ptr<const Sprite> buttonKO;
    std::shared_ptr<const Sprite> buttonNonKO;
    Node* backgroundImage = nullptr;  // the node whose image shows one of them

    // Shows the picture of the current language and follows every language change.
    void Start() override;
    void Localize();

private:
    LocalizationService& service_;
    int token_ = 0;
};

}  // namespace sc
