/*
 * Builds four dialogs for settings, the premium offer, the download and messages as hidden layers
 * on one canvas, then hands back the message dialog. Buttons either show and hide layers by name
 * through the runtime's UIElementManager or call a component or the application manager. Each
 * component is added before the callbacks that capture it, and the nodes it needs are handed to it
 * as plain pointers. The manager receives pointers to the download and message dialogs, so it has
 * to exist before this runs.
 */
#include "app/SettingsManager.h"
#include "app/SoundCardApplicationManager.h"
#include "app/core/AppContext.h"
#include "app/core/ButtonToyLink.h"
#include "app/core/LocalizedDropdown.h"
#include "app/core/Settings.h"
#include "app/scenes/SceneBuilders.h"
#include "app/scenes/UiBuilder.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/UIElement.h"
#include "ui/Popup.h"
#include "video/DownloadPopup.h"

namespace sc {
namespace {

constexpr Color kInk{0.36f, 0.22f, 0.16f, 1};

// A hidden dialog layer: a UI element with its own canvas above the screens. A dialog opens
// above the dialogs already shown.
Node& DialogLayer(UiBuilder& ui, Node& canvas, const char* name, int sortingOrder) {
    // The same name goes to the node and to its UIElement. Show and Hide find a dialog by this
    // exact string, also from other files (the lobby's settings button shows "SettingsPopup"), so
    // a rename has to reach those calls too.
    Node& layer = ui.Layer(canvas, name, sortingOrder);
    layer.AddComponent<UIElement>(name, UIElementManager::kDefaultCategory, false).raiseOnShow =
        true;
    return layer;
}

// A button with a localized caption scaled to its height: a 560 by 120 button gets a font size of
// 43.2 and a 530 by 100 label box. The caption keeps KeyLabel's default white.
Node& CaptionButton(UiBuilder& ui, Node& parent, const std::string& name, const char* sprite,
                    const char* key, Vec2 size, Vec3 pos, std::function<void()> onClick) {
    Node& b = ui.Button(parent, name, sprite, size, pos, std::move(onClick));
    ui.KeyLabel(b, "label", key, size.y * 0.36f, {size.x - 30, size.y - 20}, {0, 0, 0});
    return b;
}

}  // namespace

Popup& BuildDialogs(AppContext& ctx, UiBuilder& ui, Node& canvas,
                    SoundCardApplicationManager& manager) {
    // The callbacks below capture this and other local references by reference. That binds them to
    // the objects referred to, not to the local names, so they stay usable after this function
    // returns, as long as those objects live.
    UIElementManager& elements = ctx.runtime.UI();

    // The settings page: the language chooser, the premium offer and the link buttons.
    Node& settings = DialogLayer(ui, canvas, "SettingsPopup", 35);
    ui.Stretch(settings, "dim").AddImage().color = {0, 0, 0, 0.45f};
    ui.Image(settings, "panel", "popup_panel", {1000, 960}, {0, 0, 0});
    ui.KeyLabel(settings, "Title", "Settings.Title", 70, {900, 110}, {0, 385, 0}, kInk);
    ui.KeyLabel(settings, "LanguageLabel", "Settings.Language", 48, {300, 100}, {-250, 265, 0},
                kInk);
    // The chooser's list opens on its own canvas, above the buttons below it.
    Node& languageNode = settings.CreateChild("dropdownLanguage");
    languageNode.SetSize(440, 100);
    languageNode.SetLocalPosition({130, 265, 0});
    DropdownStyle languageStyle;
    languageStyle.captionSprite = ui.Ui("button_ok");
    languageStyle.optionSprite = ui.Ui("white");
    languageStyle.textColor = kInk;
    languageStyle.optionColor = {1.0f, 0.97f, 0.90f, 1};
    languageStyle.fontSize = 42;
    languageStyle.optionHeight = 96;
    // The style has to be complete here, as the component is constructed from it.
    auto& languageList = languageNode.AddComponent<Dropdown>(languageStyle);
    auto& chooser = settings.AddComponent<LocalizedDropdown>(ctx);
    chooser.dropdown = &languageList;
    // The style has a single text colour, kInk. The caption sits on a button sprite, so it is set
    // to white like the other button captions, which is possible only once the Dropdown exists.
    languageList.captionText->text->color = Color::White();
    // Choosing an entry passes its index on to the LocalizedDropdown, which sits on the dialog's
    // node while the list sits on a child.
    languageList.onChanged = [&chooser](int index) { chooser.OnChanged(index); };
    auto& settingsManager = settings.AddComponent<SettingsManager>(ctx);
    // The settings page is not hidden by this callback. The offer has sorting order 36 against 35
    // here, so it opens over the page.
    CaptionButton(ui, settings, "buttonPremium", "button_yes", "Premium.Download", {560, 120},
                  {0, 130, 0}, [&elements] { elements.Show("PremiumPopup"); });
    CaptionButton(ui, settings, "buttonPrivacy", "button_ok", "Settings.Privacy", {560, 110},
                  {0, 0, 0}, [&settingsManager] { settingsManager.OnClickPrivacy(); });
    CaptionButton(ui, settings, "buttonDeveloper", "button_ok", "Settings.Developer", {560, 110},
                  {0, -125, 0}, [&settingsManager] { settingsManager.OnClickDeveloper(); });
    Node& toyShop = ui.Button(settings, "buttonToyShop", "toy_other", {360, 130}, {0, -275, 0},
                              [&settingsManager] { settingsManager.OnClickBuyToy(); });
    // The link component works on the button's own node as its background image and gets both
    // pictures up front. The button is built with "toy_other", the same sprite as buttonNonKO.
    // Ui() gives null for a sprite the atlas lacks.
    auto& toyLink = toyShop.AddComponent<ButtonToyLink>(ctx.localization);
    toyLink.buttonKO = ui.Ui("toy_ko");
    toyLink.buttonNonKO = ui.Ui("toy_other");
    toyLink.backgroundImage = &toyShop;
    ui.Button(settings, "buttonClose", "button_close", {110, 110}, {440, 430, 0},
              [&elements, &languageList] {
                  // The list has a canvas of its own, so it is closed explicitly along with the
                  // dialog; otherwise it could be left open.
                  languageList.Hide();
                  elements.Hide("SettingsPopup");
              });

    Node& premium = DialogLayer(ui, canvas, "PremiumPopup", 36);
    ui.Stretch(premium, "dim").AddImage().color = {0, 0, 0, 0.45f};
    ui.Image(premium, "panel", "popup_panel", {900, 560}, {0, 0, 0});
    ui.KeyLabel(premium, "Title", "Premium.Title", 64, {800, 100}, {0, 180, 0}, kInk);
    ui.KeyLabel(premium, "Description", "Premium.Description", 40, {780, 200}, {0, 30, 0}, kInk);
    // The manager takes over from here; this callback leaves the offer itself open.
    CaptionButton(ui, premium, "buttonDownload", "button_yes", "Premium.Download", {420, 130},
                  {0, -170, 0}, [&manager] { manager.DownloadPremium(); });
    ui.Button(premium, "buttonClose", "button_close", {100, 100}, {400, 230, 0},
              [&elements] { elements.Hide("PremiumPopup"); });

    // The download dialog of the premium run.
    Node& download = DialogLayer(ui, canvas, "DownloadPopup", 45);
    // At 45 this layer starts above the message dialog's 40 and 41.
    ui.Stretch(download, "dim").AddImage().color = {0, 0, 0, 0.5f};
    ui.Image(download, "panel", "popup_panel", {900, 500}, {0, 0, 0});
    Node& info = ui.Label(download, "textInfo", "", 48, {800, 90}, {0, 130, 0}, kInk);
    ui.Image(download, "track", "progress_track", {440, 44}, {0, -10, 0});
    // The car starts near the left end of the 440-wide track, matching the initial "0%".
    Node& car = ui.Image(download, "imageCar", "progress_car", {110, 80}, {-182, 40, 0});
    Node& percent = ui.Label(download, "textPercent", "0%", 56, {300, 80}, {0, -120, 0}, kInk);
    auto& downloadPopup = download.AddComponent<DownloadPopup>(ctx);
    downloadPopup.imageCar = &car;
    downloadPopup.textPercent = &percent;
    downloadPopup.textInfo = &info;
    // The link runs both ways: the manager reaches the dialog through this pointer, and the dialog
    // reaches the manager through applicationManager.
    manager.downloadPopup = &downloadPopup;
    // Child-proofing: the download dialog's close control, shown once the run has ended.
    downloadPopup.applicationManager = &manager;
    downloadPopup.buttonClose =
        &ui.Button(download, "buttonClose", "button_close", {100, 100}, {400, 200, 0},
                   [&downloadPopup] { downloadPopup.OnClickClose(); });

    // The message dialog: its dimming background and the dialog itself.
    Node& popupBackground = DialogLayer(ui, canvas, "PopupBackground", 40);
    // Unlike the other dialogs, this dimming is a separate UI element, one order below the dialog.
    // Showing or hiding "Popup" by name therefore does not name the background; it needs its own
    // call.
    ui.Stretch(popupBackground, "dim").AddImage().color = {0, 0, 0, 0.5f};
    Node& dialog = DialogLayer(ui, canvas, "Popup", 41);
    ui.Image(dialog, "panel", "popup_panel", {940, 580}, {0, 0, 0});
    auto& popup = dialog.AddComponent<Popup>(ctx);
    // Title and description are plain labels without a localization key and start empty, since one
    // dialog serves different messages.
    popup.Title = &ui.Label(dialog, "Title", "", 64, {840, 100}, {0, 190, 0}, kInk);
    popup.Description = &ui.Label(dialog, "Description", "", 42, {820, 220}, {0, 30, 0}, kInk);
    // The two button groups share one row: Yes and No are 380 apart and 300 wide, leaving a gap of
    // 80, and OK lies across that gap. Only one group should be visible at a time, so the Popup
    // gets both nodes.
    Node& yesNo = dialog.CreateChild("ButtonGroupYesNo");
    CaptionButton(ui, yesNo, "buttonYes", "button_yes", "Popup.Yes", {300, 130}, {-190, -190, 0},
                  [&popup] { popup.Positive(); });
    CaptionButton(ui, yesNo, "buttonNo", "button_no", "Popup.No", {300, 130}, {190, -190, 0},
                  [&popup] { popup.Negative(); });
    Node& ok = dialog.CreateChild("ButtonGroupOK");
    CaptionButton(ui, ok, "buttonOK", "button_ok", "Popup.OK", {320, 130}, {0, -190, 0},
                  [&popup] { popup.OK(); });
    popup.ButtonGroupYesNo = &yesNo;
    popup.ButtonGroupOK = &ok;
    manager.popup = &popup;
    // BuildMain passes this same dialog to the deck, its video adjuster and the remote
    // configuration, so they all share one message window.
    return popup;
}

}  // namespace sc
