// SPDX-License-Identifier: Apache-2.0
#include <memory>
#include <string>

#include "core/AppContext.h"
#include "core/RandomSeeds.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/ParticleEffect.h"
#include "engine/widgets/UIElement.h"
#include "features/deck/HandGuide.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "features/packs/PackSelector.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/singalong/MicInput.h"
#include "features/singalong/MicManager.h"
#include "features/singalong/ScoreManager.h"
#include "features/singalong/Star.h"
#include "features/singalong/StarContainer.h"
#include "features/singalong/VisualizerScript.h"
#include "features/ui/JellyStar.h"
#include "features/ui/LoadingDots.h"
#include "features/ui/PinToSafeArea.h"
#include "features/video/AdjustVideo.h"
#include "ports/Audio.h"
#include "ports/VideoPlayer.h"
#include "scenes/Layout.h"
#include "scenes/SceneBuilders.h"

namespace sc {
namespace {

// Puts the deck screen together: it builds the layout's nodes under the canvas, adds the
// components that drive them, and joins these through pointers and click handlers. The layout is
// built first, because the later steps look nodes up by path and a path that is not there ends in
// a LayoutError. The deck controller is made early, so that the sections after it can hand it
// their nodes and components as they come up. Card cells are made apart from the rest, from the
// layout's "SoundCard" template, when the carousel calls the deck's cell template.
CarouselCell& MakeCardCell(const Layout& layout, Node& content) {
    Node& cell = layout.Instantiate("SoundCard", content);
    auto& card = cell.AddComponent<SoundCard>();
    card.image = &layout.Find(cell, "image");
    card.starBack = &layout.Find(cell, "starBack");
    card.scoreStar = &layout.Find(cell, "starBack/scoreStar");
    card.scoreLabel = &layout.Find(cell, "starBack/scoreLabel");
    return card;
}

}  // namespace

// The deck keeps the addresses of `manager`, `selector` and `bgm`, and the first two get the
// deck's address in return, so they have to live as long as they use each other. The layout must
// be owned by a shared_ptr, as one from Layout::Load is, because the cell template calls
// shared_from_this on it.
SoundCardDeck& BuildDeckScreen(AppContext& ctx, const Layout& layout, Node& canvas,
                               SoundCardApplicationManager& manager, PackSelector& selector,
                               IAudioSource& bgm) {
    layout.Build(canvas);
    const auto node = [&](std::string_view path) -> Node& { return layout.Find(canvas, path); };
    Node& player = node("PlayerMode");
    // The name given here is the one the home button passes to Hide below; the two have to stay
    // the same.
    player.AddComponent<UIElement>("PlayerMode", UIElementManager::kDefaultCategory, false);
    auto& particleEffect = node("PlayerMode/particleEffect").AddComponent<ParticleEffect>();
    particleEffect.sprite = layout.SpriteNamed("particle");
    // SourceSeed may give nothing; the effect then keeps the random state it was made with. The
    // stars and the scores below do the same.
    if (auto seed = SourceSeed(ctx.settings, RandomStream::Particles))
        particleEffect.SetSeed(*seed);

    // The deck's row, dock and buttons keep clear of notches and system bars; the backgrounds
    // and overlays around them fill the whole screen.
    Node& deckRoot = node("PlayerMode/Deck");
    deckRoot.AddComponent<PinToSafeArea>(ctx.device);
    // The controllers run whichever screen is shown, so they live outside the deck screen.
    Node& controllers = node("DeckControllers");
    auto& deck = controllers.AddComponent<SoundCardDeck>(ctx);
    deck.packSelector = &selector;
    deck.applicationManager = &manager;
    deck.backgroundImage = &node("PlayerMode/backgroundImage");
    deck.particleEffect = &particleEffect;
    deck.Bgm = &bgm;
    manager.soundCardDeck = &deck;
    selector.deck = &deck;

    auto& scroller = node("PlayerMode/Deck/scroller").AddComponent<Carousel>();
    scroller.loop = false;
    deck.scroller = &scroller;
    // Cells are made as the carousel needs them: they keep the layout.
    deck.cellViewTemplate = {"SoundCard",
                             [keep = layout.shared_from_this()](Node& content) -> CarouselCell& {
                                 // Runs whenever the carousel asks for a cell, which can be long
                                 // after this function has returned, so it goes through the shared
                                 // pointer it holds and not through the `layout` parameter.
                                 return MakeCardCell(*keep, content);
                             }};
    deckRoot.AddComponent<CarouselAlias>(scroller, "Deck", "card");

    // OnClick finds the node, sets its handler and returns the node, so one call both wires the
    // button and gives the deck its handle on it. The handlers hold the deck by reference and must
    // not be called once it is gone.
    deck.buttonSlideLeft =
        &layout.OnClick(deckRoot, "buttonSlideLeft", [&deck] { deck.SlideLeft(); });
    deck.buttonSlideRight =
        &layout.OnClick(deckRoot, "buttonSlideRight", [&deck] { deck.SlideRight(); });
    deck.buttonFlip = &layout.OnClick(deckRoot, "buttonFlip", [&deck] { deck.OnClickFlip(); });
    deck.buttonPlay = &layout.OnClick(deckRoot, "buttonPlay", [&deck] { deck.OnClickPlay(); });
    deck.buttonPause = &layout.OnClick(deckRoot, "buttonPause", [&deck] { deck.OnClickPause(); });
    deck.buttonSing = &layout.OnClick(deckRoot, "buttonSing", [&deck] { deck.OnClickSing(); });
    deck.wordText = &layout.Find(deckRoot, "wordText");

    // The movie surface above the loading indicator (drawing orders 10/11).
    Node& loading = node("PlayerMode/loadingIndicator");
    auto& dots = loading.AddComponent<LoadingDots>();
    // Looks up dot0, dot1 and dot2 and adds them in that order; a missing one throws.
    for (int i = 0; i < 3; ++i)
        dots.dots.push_back(&layout.Find(loading, "dot" + std::to_string(i)));

    Node& movie = node("PlayerMode/movie");
    auto videoPlayer = ctx.video.CreatePlayer();
    auto& video = movie.AddComponent<AdjustVideo>(ctx, videoPlayer);
    video.deck = &deck;
    // The movie's layout entry must carry a "canvasGroup": the pointer is taken as it is, without
    // the LayoutError that a missing node would give.
    video.movieCanvasGroup = movie.canvasGroup.get();
    video.slider = &layout.Find(movie, "slider");
    video.beginTime = 0;  // clips start from their beginning
    video.loadingIndicator = &dots;
    video.progressText = &layout.Find(loading, "progressText");
    // A tap on the panel tries a failed download again.
    layout.OnClick(loading, "panel", [&video] { video.OnClickRetry(); });
    video.retryIcon = &layout.Find(loading, "retryIcon");
    video.movieImage = &layout.Find(movie, "movieImage");
    deck.adjustVideo = &video;
    // The manager gets both movie surfaces. The local one is the node that AdjustVideo already
    // holds as its movieImage.
    manager.videoLocal = video.movieImage;
    manager.videoYoutube = &layout.Find(movie, "videoYoutube");

    // The star row with its dimming background (the star layer draws at 21). The stars keep
    // inside the safe area; the dim covers the whole screen.
    Node& starLayer = node("PlayerMode/StarContainer");
    auto& starContainer = starLayer.AddComponent<StarContainer>();
    starContainer.background = &layout.Find(starLayer, "background");
    Node& starRow = layout.Find(starLayer, "row");
    starRow.AddComponent<PinToSafeArea>(ctx.device);
    // Counts up from star0 and ends at the first number with no node, so the layout decides how
    // many stars there are: star0 to star4 give five, while star0 and star2 without star1 give
    // one. Node's own Find is used because it returns null at the end of the row, where
    // Layout::Find would throw.
    for (int i = 0; Node* star = starRow.Find("star" + std::to_string(i)); ++i) {
        auto& twinkle = star->AddComponent<Star>();
        // Each star needs a light of the same number in the row, or this throws.
        twinkle.lightingImage = &layout.Find(starRow, "light" + std::to_string(i));
        // The index goes into the request, so the stars ask for a seed each and do not share one.
        if (auto seed = SourceSeed(ctx.settings, RandomStream::Stars, static_cast<uint32_t>(i)))
            twinkle.SetSeed(*seed);
    }
    deck.starContainerNode = &starLayer;
    deck.starContainer = &starContainer;
    layout.Find(starRow, "jellyStar").AddComponent<JellyStar>();

    // The voice as spectrum bars.
    Node& visualizer = layout.Find(deckRoot, "visualizer");
    // Has to be made before the bars are wired, since they take a plain pointer to the audio
    // source it owns.
    auto& micInput = controllers.AddComponent<MicInput>(ctx);
    auto& bars = visualizer.AddComponent<VisualizerScript>();
    bars.visualizerColor = layout.ColorsNamed("visualizer");
    bars.audioSource = micInput.audioSource.get();
    bars.canvas = canvas.canvas.get();  // the screen's canvas gives the scale
    bars.barTemplate = &layout.Find(visualizer, "barTemplate");
    deck.visualizer = &visualizer;
    deck.micInput = &micInput;

    // The microphone indicator.
    Node& micNode = node("PlayerMode/micLayer/MicManager");
    auto& micManager = micNode.AddComponent<MicManager>();
    micManager.micImage = &layout.Find(micNode, "micImage");
    deck.micManager = &micManager;

    // The hand that shows how to pull a card.
    deck.handGuide = &node("PlayerMode/handLayer/handAnchor/hand").AddComponent<HandGuide>();

    // The top panel: home and the option button's two forms (browsing 22, docked -1).
    Node& top = node("PlayerMode/TopPanel");
    top.AddComponent<UIElement>("TopPanel");
    top.AddComponent<PinToSafeArea>(ctx.device);
    // The deck goes home before its screen is hidden and the lobby shown.
    deck.buttonHome = &layout.OnClick(top, "buttonHome", [&deck, &ctx] {
        deck.Home();
        ctx.runtime.UI().Hide("PlayerMode");
        ctx.runtime.UI().Show("LobbyMode");
    });
    deck.obj_optionbtnEnable = &layout.OnClick(top, "obj_optionbtnEnable",
                                               [&ctx] { ctx.runtime.UI().Show("SettingsPopup"); });
    // Looked up with Find and not OnClick: this form gets no handler, so its entry needs no
    // "button".
    deck.obj_optionbtnDisable = &layout.Find(top, "obj_optionbtnDisable");
    deck.TopPanel = &top;

    // The score overlay after a sing-along.
    Node& scoreLayer = node("PlayerMode/ScoreManager");
    auto& scoreManager = scoreLayer.AddComponent<ScoreManager>(ctx);
    scoreManager.effectImage = &layout.Find(scoreLayer, "effectImage");
    scoreManager.scoreStar = &layout.Find(scoreLayer, "scoreStar");
    scoreManager.scoreLabel = &layout.Find(scoreLayer, "scoreLabel");
    if (auto seed = SourceSeed(ctx.settings, RandomStream::Scores)) scoreManager.SetSeed(*seed);
    // Set this late because the video component is made well before the score overlay.
    video.scoreManager = &scoreManager;
    return deck;
}

}  // namespace sc
