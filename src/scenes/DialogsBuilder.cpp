// SPDX-License-Identifier: Apache-2.0
#include "core/AppContext.h"
#include "core/ButtonToyLink.h"
#include "core/LocalizedDropdown.h"
#include "core/RandomSeeds.h"
#include "core/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/UIElement.h"
#include "features/shell/ParentalGate.h"
#include "features/shell/SettingsManager.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/ui/Popup.h"
#include "features/video/DownloadPopup.h"
#include "scenes/Layout.h"
#include "scenes/SceneBuilders.h"

namespace sc {
namespace {

// A dialog layer of the layout made a hidden UI element of the same name. A dialog opens above
// the dialogs already shown.
Node& DialogLayer(const Layout& layout, Node& canvas, const char* name) {
    Node& layer = layout.Find(canvas, name);
    layer.AddComponent<UIElement>(name, UIElementManager::kDefaultCategory, false).raiseOnShow =
        true;
    return layer;
}

}  // namespace

Popup& BuildDialogs(AppContext& ctx, const Layout& layout, Node& canvas,
                    SoundCardApplicationManager& manager) {
    UIElementManager& elements = ctx.runtime.UI();
    layout.Build(canvas);

    // The grown-ups' gate, in front of the links out of the app and the download of every clip.
    Node& gateLayer = DialogLayer(layout, canvas, ParentalGate::kElementName);
    auto& gate = gateLayer.AddComponent<ParentalGate>(ctx);
    if (auto seed = SourceSeed(ctx.settings, RandomStream::GatePlaces)) gate.SetSeed(*seed);
    gate.buttonHold = &layout.Find(gateLayer, "buttonHold");
    gate.fill = &layout.Find(*gate.buttonHold, "fill");
    layout.OnClick(gateLayer, "buttonClose", [&gate] { gate.Close(); });

    // The settings page: the language chooser, the premium offer and the link buttons (each
    // link behind the gate).
    Node& settings = DialogLayer(layout, canvas, "SettingsPopup");
    const UIElement* settingsPage = settings.GetComponent<UIElement>();
    // The chooser's list opens on its own canvas, above the buttons below it.
    const LayoutDropdown& languageStyle = layout.DropdownNamed("language");
    auto& languageList =
        layout.Find(settings, "dropdownLanguage").AddComponent<Dropdown>(languageStyle.style);
    auto& chooser = settings.AddComponent<LocalizedDropdown>(ctx);
    chooser.dropdown = &languageList;
    Text& caption = *languageList.captionText->text;
    if (languageStyle.captionTextColor) caption.color = *languageStyle.captionTextColor;
    caption.outline = languageStyle.captionOutline;
    caption.outlineColor = languageStyle.captionOutlineColor;
    languageList.onChanged = [&chooser](int index) { chooser.OnChanged(index); };
    auto& settingsManager = settings.AddComponent<SettingsManager>(ctx);
    layout.OnClick(settings, "buttonPremium", [&elements] { elements.Show("PremiumPopup"); });
    layout.OnClick(settings, "buttonPrivacy", [&gate, &settingsManager, settingsPage] {
        gate.Ask([&settingsManager] { settingsManager.OnClickPrivacy(); }, settingsPage);
    });
    layout.OnClick(settings, "buttonDeveloper", [&gate, &settingsManager, settingsPage] {
        gate.Ask([&settingsManager] { settingsManager.OnClickDeveloper(); }, settingsPage);
    });
    Node& toyShop =
        layout.OnClick(settings, "buttonToyShop", [&gate, &settingsManager, settingsPage] {
            gate.Ask([&settingsManager] { settingsManager.OnClickBuyToy(); }, settingsPage);
        });
    auto& toyLink = toyShop.AddComponent<ButtonToyLink>(ctx.localization);
    toyLink.buttonKO = layout.SpriteNamed("toyKorean");
    toyLink.buttonNonKO = layout.SpriteNamed("toyOther");
    toyLink.backgroundImage = &toyShop;
    layout.OnClick(settings, "buttonClose", [&elements] { elements.Hide("SettingsPopup"); });

    Node& premium = DialogLayer(layout, canvas, "PremiumPopup");
    const UIElement* premiumOffer = premium.GetComponent<UIElement>();
    layout.OnClick(premium, "buttonDownload", [&gate, &manager, premiumOffer] {
        gate.Ask([&manager] { manager.DownloadPremium(); }, premiumOffer);
    });
    layout.OnClick(premium, "buttonClose", [&elements] { elements.Hide("PremiumPopup"); });

    // The download dialog of the premium run.
    Node& download = DialogLayer(layout, canvas, "DownloadPopup");
    auto& downloadPopup = download.AddComponent<DownloadPopup>(ctx);
    downloadPopup.imageCar = &layout.Find(download, "imageCar");
    downloadPopup.textPercent = &layout.Find(download, "textPercent");
    downloadPopup.textInfo = &layout.Find(download, "textInfo");
    manager.downloadPopup = &downloadPopup;
    // Its close control, shown once the run has ended.
    downloadPopup.applicationManager = &manager;
    downloadPopup.buttonClose = &layout.OnClick(download, "buttonClose",
                                                [&downloadPopup] { downloadPopup.OnClickClose(); });

    // The message dialog: its dimming background and the dialog itself.
    DialogLayer(layout, canvas, "PopupBackground").GetComponent<UIElement>()->isBackdrop = true;
    Node& dialog = DialogLayer(layout, canvas, "Popup");
    auto& popup = dialog.AddComponent<Popup>(ctx);
    popup.Title = &layout.Find(dialog, "Title");
    popup.Description = &layout.Find(dialog, "Description");
    Node& yesNo = layout.Find(dialog, "ButtonGroupYesNo");
    layout.OnClick(yesNo, "buttonYes", [&popup] { popup.Positive(); });
    layout.OnClick(yesNo, "buttonNo", [&popup] { popup.Negative(); });
    Node& ok = layout.Find(dialog, "ButtonGroupOK");
    layout.OnClick(ok, "buttonOK", [&popup] { popup.OK(); });
    popup.ButtonGroupYesNo = &yesNo;
    popup.ButtonGroupOK = &ok;
    popup.gate = &gate;
    manager.popup = &popup;
    return popup;
}

}  // namespace sc
