#include "app/scenes/Scenes.h"

#include <limits>
#include <memory>
#include <vector>

#include "app/RemoteConfigManager.h"
#include "app/SoundCardApplicationManager.h"
#include "app/Splash.h"
#include "app/core/AppContext.h"
#include "app/core/AtlasManager.h"
#include "app/core/AudioManager.h"
#include "app/core/Localization.h"
#include "app/core/LocalizedText.h"
#include "app/core/Settings.h"
#include "app/scenes/SceneBuilders.h"
#include "app/scenes/UiBuilder.h"
#include "catalogue/SoundCardData.h"
#include "deck/SoundCardDeck.h"
#include "engine/log/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SpriteAtlas.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/UIElement.h"
#include "packs/Pack.h"
#include "packs/PackSelector.h"
#include "platform/Audio.h"
#include "platform/VideoPlayer.h"
#include "ui/PinToSafeArea.h"
#include "ui/Popup.h"
#include "video/AdjustVideo.h"

namespace sc {
namespace {

void BuildSplash(AppContext& ctx, Runtime& rt) {
    Node& root = rt.CreateRoot("SplashCanvas");
    root.AddCanvas();
    Node& bg = root.CreateChild("Background");
    bg.StretchToParent();
    bg.AddImage().color = {1, 1, 1, 1};
    Node& video = root.CreateChild("Video");
    video.StretchToParent();
    video.AddRawImage().color = {1, 1, 1, 0};
    auto player = ctx.video.CreatePlayer();
    player->SetUrl(ctx.ContentPath("Splash/splash.mp4"));
    player->Play();  // the player starts the clip by itself when the scene opens
    video.AddComponent<Splash>(player);
}

// Automation aliases: "Packs.pack[N]" is the visible pack cell for data index N.
class PacksAlias : public Component {
public:
    explicit PacksAlias(Carousel& carousel) {
        ExposeIndexed("pack", [&carousel](int i) -> FieldValue {
            return FieldValue{static_cast<const Reflectable*>(carousel.CellForDataIndex(i))};
        });
    }
    void Create() override { GetRuntime().RegisterPathRoot("Packs", this); }
};

// Owns the background music source and starts the music loop.
class MusicPlayer : public Component {
public:
    static constexpr const char* kTypeName = "MusicPlayer";
    explicit MusicPlayer(AppContext& ctx) : source(ctx.audio.CreateSource()) {
        Expose("volume", [this] { return FieldValue{static_cast<double>(source->Volume())}; });
        Expose("isPlaying", [this] { return FieldValue{source->IsPlaying()}; });
    }
    void Start() override {
        auto& clips = AudioManager::dictionaryAudios();
        if (auto it = clips.find("bgm"); it != clips.end()) {
            source->SetClip(it->second);
            source->SetLoop(true);
            source->Play();
        }
    }
    std::shared_ptr<IAudioSource> source;
};

// The atlas pages the main scene's screens ask for while it is built, set up and first updated
// (the pack pictures, the first pack's cards, which the card carousel lays out in its first
// update, the interface) are decoded side by side: batches open when the scene is built and close
// in the first frame's timed calls, after every first-frame set-up and update, before drawing.
class FirstScreenPages : public Component {
public:
    static constexpr const char* kTypeName = "FirstScreenPages";
    explicit FirstScreenPages(std::vector<std::shared_ptr<const SpriteAtlas>> atlases)
        : atlases_(std::move(atlases)) {
        startOrder = std::numeric_limits<int>::max();
        for (const auto& atlas : atlases_) atlas->OpenBatch();
    }
    // Gone before its first frame (the renderer may be going too): no textures are made.
    ~FirstScreenPages() override {
        for (const auto& atlas : atlases_) atlas->AbandonBatch();
    }
    void Start() override {
        GetRuntime().Timers().After(
            0,
            [this] {
                SpriteAtlas::CloseBatches(atlases_);
                atlases_.clear();
            },
            this);
    }

private:
    std::vector<std::shared_ptr<const SpriteAtlas>> atlases_;
};

// The pack screen: the looping pack carousel, its arrows and the start button.
PackSelector& BuildLobby(UiBuilder& ui, Node& canvas, SoundCardApplicationManager& manager,
                         IDevice& device) {
    Node& lobby = ui.Stretch(canvas, "LobbyMode");
    lobby.AddComponent<UIElement>("LobbyMode");
    Node& background = ui.Stretch(lobby, "backgroundImage");
    background.AddImage().sprite =
        AtlasManager::Instance ? AtlasManager::Instance->CardSprite("soundcard_bg_pack1") : nullptr;
    Node& scrollerNode = lobby.CreateChild("scroller");
    scrollerNode.anchorMin = {0, 0.5f};
    scrollerNode.anchorMax = {1, 0.5f};
    scrollerNode.sizeDelta = {0, 640};
    scrollerNode.SetLocalPosition({0, 10, 0});
    scrollerNode.AddImage().color = {1, 1, 1, 0};  // catches drags between the cells
    auto& scroller = scrollerNode.AddComponent<Carousel>();

    auto& selector = lobby.AddComponent<PackSelector>();
    selector.startOrder = -10;  // the deck reads the current pack in its own set-up
    selector.scroller = &scroller;
    selector.backgroundImage = &background;
    selector.applicationManager = &manager;
    manager.packSelector = &selector;
    selector.cellViewTemplate = {"Pack", [](Node& content) -> CarouselCell& {
                                     Node& cell = content.CreateChild("Pack");
                                     cell.SetSize(PackSelector::kCellSize, 600);
                                     Node& picture = cell.CreateChild("image");
                                     picture.SetSize(440, 560);
                                     picture.AddImage();
                                     auto& pack = cell.AddComponent<Pack>();
                                     pack.image = &picture;
                                     return pack;
                                 }};
    // The title and buttons keep clear of notches and system bars; the background and the pack
    // row run under them.
    Node& safeArea = ui.Stretch(lobby, "SafeArea");
    safeArea.AddComponent<PinToSafeArea>(device);
    UiBuilder::AnchorAt(ui.KeyLabel(safeArea, "Title", "Lobby.Title", 96, {1400, 150}, {0, 430, 0},
                                    {0.96f, 0.45f, 0.30f, 1}),
                        {0.5f, 1});
    selector.buttonSlideLeft =
        &UiBuilder::AnchorAt(ui.Button(safeArea, "buttonSlideLeft", "arrow_left", {150, 150},
                                       {-820, 10, 0}, [&selector] { selector.SlideLeft(); }),
                             {0, 0.5f});
    selector.buttonSlideRight =
        &UiBuilder::AnchorAt(ui.Button(safeArea, "buttonSlideRight", "arrow_right", {150, 150},
                                       {820, 10, 0}, [&selector] { selector.SlideRight(); }),
                             {1, 0.5f});
    Node& start = UiBuilder::AnchorAt(
        ui.Button(safeArea, "buttonStart", "button_start", {440, 150}, {0, -420, 0}, [] {}),
        {0.5f, 0});
    ui.KeyLabel(start, "label", "Lobby.Start", 64, {400, 120}, {0, 0, 0});
    selector.buttonStart = &start;
    lobby.AddComponent<PacksAlias>(scroller);
    return selector;
}

// Everything that survives scene changes and has no screen of its own.
SoundCardApplicationManager& BuildServices(AppContext& ctx, Runtime& rt) {
    Node& registries = rt.CreateRoot("Registries");
    registries.AddComponent<AtlasManager>(ctx);
    auto& audio = registries.AddComponent<AudioManager>(ctx);
    if (AudioManager::Instance == &audio) {
        audio.EffectsSource = ctx.audio.CreateSource();
        audio.MusicSource = ctx.audio.CreateSource();
    }
    Node& app = rt.CreateRoot("App");
    app.AddComponent<Localization>(ctx);
    auto& manager = app.AddComponent<SoundCardApplicationManager>(ctx);
    manager.LoadCatalogue(ctx.ContentPath("Catalogue.json"));
    return manager;
}

void BuildMain(AppContext& ctx, Runtime& rt) {
    SoundCardApplicationManager* manager = &BuildServices(ctx, rt);

    Node& canvas = rt.CreateRoot("MainCanvas");
    canvas.AddCanvas();
    std::vector<std::shared_ptr<const SpriteAtlas>> atlases;
    if (AtlasManager::Instance) {
        if (auto it = AtlasManager::Instance->dictAtlas.find(AtlasManager::kCardsKey);
            it != AtlasManager::Instance->dictAtlas.end() && it->second)
            atlases.push_back(it->second);
    }
    if (ctx.uiAtlas) atlases.push_back(ctx.uiAtlas);
    canvas.AddComponent<FirstScreenPages>(std::move(atlases));
    UiBuilder ui(ctx);
    PackSelector& selector = BuildLobby(ui, canvas, *manager, ctx.device);
    // The background music plays from the start; docking fades it out.
    auto& music = canvas.AddComponent<MusicPlayer>(ctx);
    SoundCardDeck& deck = BuildDeckScreen(ctx, ui, canvas, *manager, selector, *music.source);
    Popup& popup = BuildDialogs(ctx, ui, canvas, *manager);
    deck.popup = &popup;
    deck.adjustVideo->popup = &popup;
    // Under the dialog's node, so that it is gone, with its reports, before the dialog is.
    auto& remoteConfig =
        popup.GetNode().CreateChild("RemoteConfigManager").AddComponent<RemoteConfigManager>(ctx);
    remoteConfig.popup = &popup;
    selector.buttonStart->button->onClick = [&deck] { deck.OpenDeck(); };
    Node* lobbySafeArea = canvas.Find("LobbyMode/SafeArea");
    UiBuilder::AnchorAt(
        ui.Button(*lobbySafeArea, "buttonSettings", "button_settings", {150, 150}, {840, 440, 0},
                  [&ctx] { ctx.runtime.UI().Show("SettingsPopup"); }),
        {1, 1});
}

}  // namespace

void RegisterScenes(AppContext& ctx) {
    ctx.runtime.RegisterScene(kSplashScene, [&ctx](Runtime& rt) { BuildSplash(ctx, rt); });
    ctx.runtime.RegisterScene(kMainScene, [&ctx](Runtime& rt) { BuildMain(ctx, rt); });
}

}  // namespace sc
