// SPDX-License-Identifier: Apache-2.0
#include "features/ui/Popup.h"

#include "core/AppContext.h"
#include "core/LocalizationService.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"
#include "features/shell/ParentalGate.h"
#include "ports/Device.h"
#include "ports/Preferences.h"

namespace sc {

// Fills one shared dialog and runs the action its buttons stand for. Pop records the kind in
// type_, writes the texts and shows the two UI elements; Positive and OK read type_ when pressed,
// so a later Pop changes what the buttons do. Requests from other threads go through the atomic
// isUpdatePopup flag and the link under externMutex_, and Update turns the flag into a dialog on
// the next frame.
Popup::Popup(AppContext& context) : context_(context) {
    ExposeField("Title", &Title);
    ExposeField("Description", &Description);
    ExposeField("ButtonGroupYesNo", &ButtonGroupYesNo);
    ExposeField("ButtonGroupOK", &ButtonGroupOK);
    ExposeField("popCount", &popCount_);
    Expose("type", [this] { return FieldValue{static_cast<double>(static_cast<int>(type_))}; });
    ExposeField("extra", &extra_);
    Expose("isUpdatePopup", [this] { return FieldValue{isUpdatePopup.load()}; });
    Expose("externExtra", [this] { return FieldValue{ExternExtra()}; });
}

void Popup::SetExternExtra(std::string link) {
    std::lock_guard lock(externMutex_);
    externExtra_ = std::move(link);
}

std::string Popup::ExternExtra() const {
    std::lock_guard lock(externMutex_);
    return externExtra_;
}

void Popup::Pop(PopupType type, const std::string& titleKey, const std::string& descriptionKey,
                bool isYesNo, const std::string& extra) {
    type_ = type;
    // A missing key stops here: the dialog is not shown.
    const std::string title = context_.localization.Get(titleKey);
    // Both texts are fetched before either label is touched, so the dialog doesn't end up with a
    // new title over an old description.
    const std::string description = context_.localization.Get(descriptionKey);
    Title->text->SetText(title);
    Description->text->SetText(description);
    ButtonGroupYesNo->SetActive(isYesNo);
    ButtonGroupOK->SetActive(!isYesNo);
    extra_ = extra;
    UIElementManager& ui = GetRuntime().UI();
    ui.Show("PopupBackground");
    ui.Show("Popup");
    ++popCount_;
}

void Popup::Hide() {
    UIElementManager& ui = GetRuntime().UI();
    ui.Hide("PopupBackground");
    ui.Hide("Popup");
}

void Popup::Positive() {
    // Other kinds have no positive action of their own and just close.
    if (type_ == PopupType::ExitConfirm) {
        context_.device.Quit();
        GetRuntime().RequestQuit();
    }
    Hide();
}

void Popup::Negative() {
    Hide();
}

void Popup::OK() {
    if (type_ != PopupType::Update) {
        Hide();
        return;
    }
    if (!gate) {
        OpenStoreLink();
        return;
    }
    const UIElement* shown = GetRuntime().UI().Find("Popup");
    gate->Ask(
        [this] {
            // Another dialog may have taken the notice's place meanwhile.
            if (type_ == PopupType::Update) OpenStoreLink();
        },
        shown);
}

void Popup::OpenStoreLink() {
    // The notice is closed first; the flag set at the end makes the next Update bring it back, so
    // it is waiting when the user returns from the store.
    Hide();
    context_.device.OpenURL(ExternExtra());
    isUpdatePopup = true;
}

void Popup::StorageFullPopup() {
    Pop(PopupType::Information, "Notice.Title", "Notice.Storage", false, "");
}

void Popup::Start() {
    if (!context_.prefs.Saves())
        Pop(PopupType::Information, "Notice.Title", "Notice.NotSaved", false, "");
}

void Popup::Update() {
    // Reads and clears the flag in one step, so a request arriving from another thread in between
    // is not lost. Several requests before one frame give a single dialog.
    if (isUpdatePopup.exchange(false))
        Pop(PopupType::Update, "Notice.Title", "Notice.Update", false, "");
}

}  // namespace sc
