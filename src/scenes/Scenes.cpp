// SPDX-License-Identifier: Apache-2.0
#include "scenes/Scenes.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/AtlasManager.h"
#include "core/AudioManager.h"
#include "core/Localization.h"
#include "core/LocalizedText.h"
#include "core/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SpriteAtlas.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/UIElement.h"
#include "features/catalogue/SoundCardData.h"
#include "features/deck/SoundCardDeck.h"
#include "features/packs/Pack.h"
#include "features/packs/PackSelector.h"
#include "features/shell/RemoteConfigManager.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/shell/Splash.h"
#include "features/ui/PinToSafeArea.h"
#include "features/ui/Popup.h"
#include "features/video/AdjustVideo.h"
#include "ports/Audio.h"
#include "ports/VideoPlayer.h"
#include "scenes/Layout.h"
#include "scenes/SceneBuilders.h"

namespace sc {
namespace {

void BuildSplash(AppContext& ctx, Runtime& rt) {
    Node& root = rt.CreateRoot("SplashCanvas");
    root.AddCanvas();
    Node& bg = root.CreateChild("Background");
    bg.StretchToParent();
    bg.AddImage().color = {1, 1, 1, 1};
    // The clip fills the window with its own shape: on a screen of another shape its edges are
    // cropped, never stretched.
    Node& video = root.CreateChild("Video");
    video.StretchToParent();
    RawImage& picture = video.AddRawImage();
    picture.color = {1, 1, 1, 0};
    picture.fit = ImageFit::Cover;
    auto player = ctx.video.CreatePlayer();
    player->SetUrl(ctx.ContentPath("Splash/splash.mp4"));
    player->Play();  // the player starts the clip by itself when the scene opens
    video.AddComponent<Splash>(player);
}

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
    FirstScreenPages(std::vector<std::shared_ptr<const SpriteAtlas>> atlases, JobPool& jobs)
        : atlases_(std::move(atlases)) {
        startOrder = std::numeric_limits<int>::max();
        for (const auto& atlas : atlases_) atlas->OpenBatch(jobs);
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

// The pack screen: the looping pack carousel, its arrows, the start and settings buttons.
PackSelector& BuildLobby(AppContext& ctx, const Layout& layout, Node& canvas,
                         SoundCardApplicationManager& manager) {
    layout.Build(canvas);
    Node& lobby = layout.Find(canvas, "LobbyMode");
    lobby.AddComponent<UIElement>("LobbyMode");
    auto& scroller = layout.Find(lobby, "scroller").AddComponent<Carousel>();

    auto& selector = lobby.AddComponent<PackSelector>();
    selector.startOrder = -10;  // the deck reads the current pack in its own set-up
    selector.scroller = &scroller;
    selector.backgroundImage = &layout.Find(lobby, "backgroundImage");
    selector.applicationManager = &manager;
    manager.packSelector = &selector;
    // Cells are made as the carousel needs them: they keep the layout.
    selector.cellViewTemplate = {
        "Pack", [keep = layout.shared_from_this()](Node& content) -> CarouselCell& {
            Node& cell = keep->Instantiate("Pack", content);
            auto& pack = cell.AddComponent<Pack>();
            pack.image = &keep->Find(cell, "image");
            return pack;
        }};
    // The title and buttons keep clear of notches and system bars; the background and the pack
    // row run under them.
    Node& safeArea = layout.Find(lobby, "SafeArea");
    safeArea.AddComponent<PinToSafeArea>(ctx.device);
    selector.buttonSlideLeft =
        &layout.OnClick(safeArea, "buttonSlideLeft", [&selector] { selector.SlideLeft(); });
    selector.buttonSlideRight =
        &layout.OnClick(safeArea, "buttonSlideRight", [&selector] { selector.SlideRight(); });
    selector.buttonStart = &layout.Find(safeArea, "buttonStart");
    layout.OnClick(safeArea, "buttonSettings", [&ctx] { ctx.runtime.UI().Show("SettingsPopup"); });
    lobby.AddComponent<CarouselAlias>(scroller, "Packs", "pack");
    return selector;
}

// Screens nearer 4:3 than 16:9 (tablets) take the layouts' tablet variants.
constexpr float kTabletAspect = (4.0f / 3 + 16.0f / 9) / 2;

// The layout file `name` of the main scene's screens, with its tablet changes on a tablet.
std::shared_ptr<const Layout> LoadLayout(AppContext& ctx, const std::string& name) {
    const int w = ctx.runtime.ScreenWidth(), h = ctx.runtime.ScreenHeight();
    const bool tablet = h > 0 && static_cast<float>(w) / static_cast<float>(h) < kTabletAspect;
    LayoutContext context;
    context.localization = &ctx.localization;
    context.atlas = [&ctx](std::string_view atlas) -> const SpriteAtlas* {
        if (atlas == "Cards") return AtlasManager::Cards().get();
        return ctx.uiAtlas.get();
    };
    return Layout::Load(ctx.ContentPath("Layouts/" + name + ".json"),
                        tablet ? ctx.ContentPath("Layouts/tablet/" + name + ".json") : "",
                        std::move(context));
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
    if (auto cards = AtlasManager::Cards()) atlases.push_back(std::move(cards));
    if (ctx.uiAtlas) atlases.push_back(ctx.uiAtlas);
    canvas.AddComponent<FirstScreenPages>(std::move(atlases), rt.Jobs());
    // Read while the pages' batches are open: the sprites they name are decoded side by side.
    const auto lobbyLayout = LoadLayout(ctx, "lobby");
    const auto deckLayout = LoadLayout(ctx, "deck");
    const auto dialogsLayout = LoadLayout(ctx, "dialogs");
    PackSelector& selector = BuildLobby(ctx, *lobbyLayout, canvas, *manager);
    // The background music plays from the start; docking fades it out.
    auto& music = canvas.AddComponent<MusicPlayer>(ctx);
    SoundCardDeck& deck =
        BuildDeckScreen(ctx, *deckLayout, canvas, *manager, selector, *music.source);
    Popup& popup = BuildDialogs(ctx, *dialogsLayout, canvas, *manager);
    deck.popup = &popup;
    deck.adjustVideo->popup = &popup;
    // Under the dialog's node, so that it is gone, with its reports, before the dialog is.
    auto& remoteConfig =
        popup.GetNode().CreateChild("RemoteConfigManager").AddComponent<RemoteConfigManager>(ctx);
    remoteConfig.popup = &popup;
    selector.buttonStart->button->onClick = [&deck] { deck.OpenDeck(); };
}

}  // namespace

CarouselAlias::CarouselAlias(Carousel& carousel, std::string root, std::string field)
    : root_(std::move(root)) {
    ExposeIndexed(std::move(field), [&carousel](int i) -> FieldValue {
        return FieldValue{static_cast<const Reflectable*>(carousel.CellForDataIndex(i))};
    });
}

void CarouselAlias::Create() {
    GetRuntime().RegisterPathRoot(root_, this);
}

void RegisterScenes(AppContext& ctx) {
    ctx.runtime.RegisterScene(kSplashScene, [&ctx](Runtime& rt) { BuildSplash(ctx, rt); });
    ctx.runtime.RegisterScene(kMainScene, [&ctx](Runtime& rt) { BuildMain(ctx, rt); });
}

}  // namespace sc
