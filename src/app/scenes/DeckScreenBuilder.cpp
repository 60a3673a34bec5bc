/*
 * Builds the deck screen as a tree of nodes and connects its parts by plain pointers. The visible
 * nodes go under "PlayerMode", while the deck controller and microphone input go under a sibling
 * node. The deck is created early because the button callbacks capture it, and each later part is
 * handed to it once it exists. Movie playback and the score overlay are linked last, since each
 * needs the other side to be there first. Overlays get their own canvas with a sorting order,
 * which decides what covers what.
 */
#include <memory>

#include "app/SoundCardApplicationManager.h"
#include "app/core/AppContext.h"
#include "app/core/AtlasManager.h"
#include "app/scenes/SceneBuilders.h"
#include "app/scenes/UiBuilder.h"
#include "deck/HandGuide.h"
#include "deck/SoundCard.h"
#include "deck/SoundCardDeck.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/ParticleEffect.h"
#include "engine/widgets/UIElement.h"
#include "packs/PackSelector.h"
#include "platform/Audio.h"
#include "platform/VideoPlayer.h"
#include "singalong/MicInput.h"
#include "singalong/MicManager.h"
#include "singalong/ScoreManager.h"
#include "singalong/Star.h"
#include "singalong/StarContainer.h"
#include "singalong/VisualizerScript.h"
#include "ui/JellyStar.h"
#include "ui/LoadingDots.h"
#include "ui/PinToSafeArea.h"
#include "video/AdjustVideo.h"

namespace sc {
namespace {

// Layout of the deck screen, in reference units from the screen's centre.
constexpr float kScrollerY = -40;    // the card row is at +145 and the dock at -110 inside it
constexpr Vec2 kCardSize{300, 390};  // the card picture inside its 529-unit cell
// The loading panel, the frame, the movie surface and the slider are all placed from these two
// values. 752 by 423 is exactly 16:9.
constexpr Vec3 kMoviePos{0, 232, 0};
constexpr Vec2 kMovieSize{752, 423};
constexpr float kButtonsY = -432;
// The score digits on a card: 14.6:1 against the white outline around them, 13:1 on the disc.
constexpr Color kBadgeInk{0.23f, 0.14f, 0.08f, 1};

// "Deck.card[N]": the visible card cell for data index N.
class DeckAlias : public Component {
public:
    // The getter keeps a reference to the carousel, so the carousel must live as long as this
    // component. Both sit under the same deck root.
    explicit DeckAlias(Carousel& carousel) {
        ExposeIndexed("card", [&carousel](int i) -> FieldValue {
            return FieldValue{static_cast<const Reflectable*>(carousel.CellForDataIndex(i))};
        });
    }
    void Create() override { GetRuntime().RegisterPathRoot("Deck", this); }
};

// Builds one cell for the carousel's template. The cell is as wide as the carousel's spacing while
// the picture is only 300, which leaves the gap between cards. No picture or score is set here;
// the SoundCard component gets pointers to the nodes it has to fill.
CarouselCell& MakeCardCell(const UiBuilder& ui, Node& content) {
    Node& cell = content.CreateChild("SoundCard");
    cell.SetSize(SoundCardDeck::kCellSize, kCardSize.y);
    cell.SetLocalPosition({0, SoundCard::kRowY, 0});
    Node& picture = cell.CreateChild("image");
    picture.SetSize(kCardSize.x, kCardSize.y);
    picture.AddImage();
    // The picture reaches 150 to the right and 195 up from its centre, so an offset of (110, 160)
    // puts the badge on its upper right corner.
    Node& starBack = ui.Image(cell, "starBack", "score_back", {110, 110}, {110, 160, 0});
    // Child-proofing: the band colour tints white star art, and the digits are dark with a white
    // outline (the label's colour, set by the cell, is white).
    Node& scoreStar = ui.Image(starBack, "scoreStar", "score_star_badge", {64, 64}, {0, 14, 0});
    Node& scoreLabel =
        ui.Label(starBack, "scoreLabel", "", 34, {100, 44}, {0, -26, 0}, {1, 1, 1, 0});
    // The ink is separate from the label's colour, whose alpha starts at 0 and keeps the digits
    // hidden at first.
    scoreLabel.text->ink = kBadgeInk;
    scoreLabel.text->outline = 4;
    auto& card = cell.AddComponent<SoundCard>();
    card.image = &picture;
    card.starBack = &starBack;
    card.scoreStar = &scoreStar;
    card.scoreLabel = &scoreLabel;
    return card;
}

}  // namespace

// Returns the deck controller, which stays owned by its node. The callbacks made here hold `deck`
// and `ctx` by reference, so both must outlive the buttons.
SoundCardDeck& BuildDeckScreen(AppContext& ctx, UiBuilder& ui, Node& canvas,
                               SoundCardApplicationManager& manager, PackSelector& selector,
                               IAudioSource& bgm) {
    Node& player = ui.Stretch(canvas, "PlayerMode");
    player.AddComponent<UIElement>("PlayerMode", UIElementManager::kDefaultCategory, false);
    ui.Stretch(player, "base").AddImage().color = {0.99f, 0.95f, 0.87f, 1};
    Node& background = player.CreateChild("backgroundImage");
    // The height follows from the card picture: 1920 * 390 / 300 = 2496. Change it together with
    // kCardSize.
    background.SetSize(1920, 2496);  // a card back's proportions, covering the screen
    background.AddImage().color = {1, 1, 1, 0.22f};
    // A decorative image must not catch touches meant for the controls around it.
    background.image->raycastTarget = false;

    Node& particles = ui.Stretch(player, "particleEffect");
    auto& particleEffect = particles.AddComponent<ParticleEffect>();
    particleEffect.sprite = ui.Ui("particle");

    // The deck's row, dock and buttons keep clear of notches and system bars; the backgrounds
    // and overlays around them fill the whole screen.
    Node& deckRoot = ui.Stretch(player, "Deck");
    deckRoot.AddComponent<PinToSafeArea>(ctx.device);
    // The controllers run whichever screen is shown, so they live outside the deck screen.
    Node& controllers = ui.Stretch(canvas, "DeckControllers");
    auto& deck = controllers.AddComponent<SoundCardDeck>(ctx);
    // The deck, the selector and the manager refer to one another by plain pointers that nothing
    // here clears, so they have to be torn down together.
    deck.packSelector = &selector;
    deck.applicationManager = &manager;
    deck.backgroundImage = &background;
    deck.particleEffect = &particleEffect;
    deck.Bgm = &bgm;
    manager.soundCardDeck = &deck;
    selector.deck = &deck;

    // The dock under the card row, and the row itself.
    ui.Image(deckRoot, "dock", "dock_slot", {kCardSize.x + 60, kCardSize.y + 50},
             {0, kScrollerY + SoundCard::kDockY, 0})
        .image->raycastTarget = false;
    Node& scrollerNode = deckRoot.CreateChild("scroller");
    // Anchors at 0 and 1 with a width delta of 0 make the row as wide as its parent. The height is
    // a fixed 900 around the middle.
    scrollerNode.anchorMin = {0, 0.5f};
    scrollerNode.anchorMax = {1, 0.5f};
    scrollerNode.sizeDelta = {0, 900};
    scrollerNode.SetLocalPosition({0, kScrollerY, 0});
    // Invisible, but unlike the decorative images it keeps its raycastTarget, so the whole strip
    // can take a drag and not just the cards.
    scrollerNode.AddImage().color = {1, 1, 1, 0};
    auto& scroller = scrollerNode.AddComponent<Carousel>();
    scroller.loop = false;
    deck.scroller = &scroller;
    // The deck keeps this callback after the function has returned, so `ui` is captured by copy,
    // not by reference.
    deck.cellViewTemplate = {
        "SoundCard", [ui](Node& content) -> CarouselCell& { return MakeCardCell(ui, content); }};
    deckRoot.AddComponent<DeckAlias>(scroller);

    // AnchorAt takes the anchor as fractions of the parent: {0, 0.5} is the middle of the left
    // edge and {1, 0} the lower right corner. Both arrows stand level with the card row, at -40 +
    // 145 = 105.
    deck.buttonSlideLeft = &UiBuilder::AnchorAt(
        ui.Button(deckRoot, "buttonSlideLeft", "arrow_left", {140, 140},
                  {-840, kScrollerY + SoundCard::kRowY, 0}, [&deck] { deck.SlideLeft(); }),
        {0, 0.5f});
    deck.buttonSlideRight = &UiBuilder::AnchorAt(
        ui.Button(deckRoot, "buttonSlideRight", "arrow_right", {140, 140},
                  {840, kScrollerY + SoundCard::kRowY, 0}, [&deck] { deck.SlideRight(); }),
        {1, 0.5f});
    deck.buttonFlip =
        &UiBuilder::AnchorAt(ui.Button(deckRoot, "buttonFlip", "button_flip", {170, 170},
                                       {-600, kButtonsY, 0}, [&deck] { deck.OnClickFlip(); }),
                             {0, 0});
    deck.buttonPlay =
        &UiBuilder::AnchorAt(ui.Button(deckRoot, "buttonPlay", "button_play", {190, 190},
                                       {430, kButtonsY, 0}, [&deck] { deck.OnClickPlay(); }),
                             {1, 0});
    // Has the same place and size as buttonPlay, so the two are meant to take turns and must be
    // moved or resized together.
    deck.buttonPause =
        &UiBuilder::AnchorAt(ui.Button(deckRoot, "buttonPause", "button_pause", {190, 190},
                                       {430, kButtonsY, 0}, [&deck] { deck.OnClickPause(); }),
                             {1, 0});
    deck.buttonSing =
        &UiBuilder::AnchorAt(ui.Button(deckRoot, "buttonSing", "button_sing", {170, 170},
                                       {640, kButtonsY, 0}, [&deck] { deck.OnClickSing(); }),
                             {1, 0});
    // Play and sing wait for a docked card.
    deck.buttonPlay->button->interactable = false;
    deck.buttonSing->button->interactable = false;

    // The word of a card's front, over the movie area.
    Node& word = ui.Label(deckRoot, "wordText", "", 150, {1200, 220}, {0, 300, 0}, Color::Clear());
    // Starts transparent, so the word is not seen until its colour is changed. The glyph colour
    // itself is kept in ink.
    word.text->color = Color::Clear();
    // Dark glyphs with a white outline read on any card background.
    word.text->ink = {0.36f, 0.2f, 0.45f, 1};
    word.text->outline = 8;
    deck.wordText = &word;

    // The movie surface above the loading indicator (drawing orders 10/11).
    Node& loading = ui.Stretch(player, "loadingIndicator");
    // One below the movie's 12, so the movie covers the panel as soon as it becomes visible.
    loading.AddCanvas().sortingOrder = 11;
    // Hidden through alpha, not by deactivating the node. Since it covers the whole screen, it
    // must also let touches through to the deck below.
    loading.AddCanvasGroup().alpha = 0;
    loading.canvasGroup->blocksRaycasts = false;
    Node& loadingPanel = ui.Image(loading, "panel", "popup_panel", kMovieSize, kMoviePos);
    loadingPanel.image->raycastTarget = false;
    auto& dots = loading.AddComponent<LoadingDots>();
    // Gives x = -80, 0 and 80, all at y = 232 + 20 = 252. The dots are listed from left to right.
    for (int i = 0; i < 3; ++i) {
        Node& dot = ui.Image(loading, "dot" + std::to_string(i), "dot", {44, 44},
                             {-80.0f + 80 * i, kMoviePos.y + 20, 0});
        dot.image->color = Color{0.98f, 0.55f, 0.2f, 1};
        dots.dots.push_back(&dot);
    }
    // Child-proofing: the label keeps inside the panel, with room for two lines of a message.
    Node& progressText = ui.Label(loading, "progressText", "", 44, {700, 90},
                                  {0, kMoviePos.y - 90, 0}, {0.45f, 0.3f, 0.2f, 1});

    Node& movie = ui.Stretch(player, "movie");
    movie.AddCanvas().sortingOrder = 12;
    movie.AddCanvasGroup().alpha = 0;
    movie.canvasGroup->blocksRaycasts = false;
    // 24 units larger than the movie in each direction, which leaves a border of 12 on every side.
    ui.Rect(movie, "frame", Color{1, 1, 1, 1}, {kMovieSize.x + 24, kMovieSize.y + 24}, kMoviePos);
    Node& movieImage = movie.CreateChild("movieImage");
    movieImage.SetSize(kMovieSize.x, kMovieSize.y);
    movieImage.SetLocalPosition(kMoviePos);
    movieImage.AddRawImage();
    // The centre is at 232 - 211.5 - 26 = -5.5, so the bar's top edge is at 1.5, which is 7 below
    // the frame's bottom edge at 8.5.
    Node& slider = ui.Rect(movie, "slider", Color{1, 1, 1, 0.6f}, {kMovieSize.x, 14},
                           {0, kMoviePos.y - kMovieSize.y / 2 - 26, 0});
    slider.AddSlider();
    Node& fill = ui.Stretch(slider, "Fill");
    fill.AddImage().color = {0.98f, 0.55f, 0.2f, 1};
    // Created inactive, so that the manager's videoYoutube has a node to point at.
    Node& youtube = movie.CreateChild("videoYoutube");
    youtube.SetActive(false);

    auto videoPlayer = ctx.video.CreatePlayer();
    auto& video = movie.AddComponent<AdjustVideo>(ctx, videoPlayer);
    video.deck = &deck;
    // A borrowed pointer: the movie node owns the group, and the component sits on that same node.
    video.movieCanvasGroup = movie.canvasGroup.get();
    video.slider = &slider;
    video.beginTime = 0;  // clips start from their beginning
    video.loadingIndicator = &dots;
    video.progressText = &progressText;
    video.movieImage = &movieImage;
    deck.adjustVideo = &video;
    // These members were published as fields in the manager's constructor and get their nodes only
    // here.
    manager.videoLocal = &movieImage;
    manager.videoYoutube = &youtube;

    // The star row with its dimming background (the star layer draws at 21).
    Node& starLayer = ui.Stretch(player, "StarContainer");
    starLayer.AddCanvas();
    starLayer.AddCanvasGroup().blocksRaycasts = false;
    Node& dim = ui.Stretch(starLayer, "background");
    dim.AddImage().color = {0.05f, 0.03f, 0.15f, 0};
    auto& starContainer = starLayer.AddComponent<StarContainer>();
    starContainer.background = &dim;
    // Spreads five stars over x = -560, -280, 0, 280 and 560. The second and fourth hang 24 lower,
    // at 446 instead of 470, which gives a slight zigzag.
    for (int i = 0; i < 5; ++i) {
        const Vec3 pos{-560.0f + 280 * i, 470 - 24.0f * (i % 2), 0};
        Node& light =
            ui.Image(starLayer, "light" + std::to_string(i), "star_light", {190, 190}, pos);
        // The light behind a star starts invisible and is handed to that star's component below.
        light.image->color = {1, 1, 1, 0};
        light.image->raycastTarget = false;
        Node& star = ui.Image(starLayer, "star" + std::to_string(i), "star", {100, 100}, pos);
        star.image->raycastTarget = false;
        star.AddComponent<Star>().lightingImage = &light;
    }
    deck.starContainerNode = &starLayer;
    deck.starContainer = &starContainer;
    // Uses the same coordinates as the home button in the top panel, but is not anchored to a
    // corner as that button is.
    Node& jelly = ui.Image(starLayer, "jellyStar", "star", {120, 120}, {-840, 440, 0});
    jelly.image->raycastTarget = false;
    jelly.AddComponent<JellyStar>();

    // The voice as spectrum bars.
    Node& visualizer = deckRoot.CreateChild("visualizer");
    visualizer.SetSize(420, 10);
    visualizer.SetLocalPosition({0, -560, 0});
    // The bars stay hidden until something raises this alpha.
    visualizer.AddCanvasGroup().alpha = 0;
    visualizer.canvasGroup->blocksRaycasts = false;
    Node& bar = visualizer.CreateChild("barTemplate");
    // With the pivot at the bottom edge, a bar that gets taller grows upward from the baseline.
    bar.pivot = {0.5f, 0};
    bar.SetSize(16, 8);
    bar.AddImage().sprite = ui.Ui("bar");
    bar.image->raycastTarget = false;
    // Only a pattern for the real bars, so the node itself must not be drawn.
    bar.SetActive(false);
    // Lives with the controllers, not on the visualizer, so it does not depend on the deck screen
    // being shown. It must be created before the bars are wired, because they borrow its audio
    // source.
    auto& micInput = controllers.AddComponent<MicInput>(ctx);
    auto& bars = visualizer.AddComponent<VisualizerScript>();
    bars.visualizerColor = {{0.98f, 0.45f, 0.35f, 1},
                            {1, 0.75f, 0.2f, 1},
                            {0.4f, 0.8f, 0.4f, 1},
                            {0.35f, 0.6f, 0.95f, 1}};
    // A plain pointer to a source that micInput owns. If that source is ever replaced, this
    // pointer has to be set again.
    bars.audioSource = micInput.audioSource.get();
    bars.barTemplate = &bar;
    deck.visualizer = &visualizer;
    deck.micInput = &micInput;

    // The microphone indicator.
    Node& micLayer = ui.Stretch(player, "micLayer");
    micLayer.AddCanvas().sortingOrder = 23;
    Node& micNode = micLayer.CreateChild("MicManager");
    micNode.SetSize(200, 200);
    micNode.SetLocalPosition({-820, 170, 0});
    micNode.AddCanvasGroup().alpha = 0;
    micNode.canvasGroup->blocksRaycasts = false;
    micNode.canvasGroup->interactable = false;
    // Relative to its parent at y = 170 this is 170 - 800 = -630, well below the bottom buttons at
    // -432. The parent's alpha of 0 hides it as well.
    Node& micImage = ui.Image(micNode, "micImage", "mic", {150, 150}, {-15, -800, 0});
    auto& micManager = micNode.AddComponent<MicManager>();
    micManager.micImage = &micImage;
    deck.micManager = &micManager;

    // The hand that shows how to pull a card.
    Node& handLayer = ui.Stretch(player, "handLayer");
    handLayer.AddCanvas().sortingOrder = 20;
    handLayer.AddCanvasGroup().blocksRaycasts = false;
    Node& handAnchor = handLayer.CreateChild("handAnchor");
    // The anchor carries the offset to the scroller's height, so HandGuide's own y constants stay
    // relative to the card row and need no change when kScrollerY does.
    handAnchor.SetLocalPosition({110, kScrollerY, 0});
    Node& hand = ui.Image(handAnchor, "hand", "hand", {170, 170}, {0, HandGuide::kUpperY, 0});
    // Starts transparent, so the hand is not seen until its alpha is raised.
    hand.image->color = {1, 1, 1, 0};
    deck.handGuide = &hand.AddComponent<HandGuide>();

    // The top panel: home and the option button's two forms (browsing 22, docked -1).
    Node& top = ui.Stretch(player, "TopPanel");
    top.AddCanvas().sortingOrder = 22;
    top.AddComponent<UIElement>("TopPanel");
    top.AddComponent<PinToSafeArea>(ctx.device);
    // The deck's Home runs first, while its screen is still shown, and only then are the two
    // screens swapped.
    Node& home =
        UiBuilder::AnchorAt(ui.Button(top, "buttonHome", "button_home", {150, 150}, {-840, 440, 0},
                                      [&deck, &ctx] {
                                          deck.Home();
                                          ctx.runtime.UI().Hide("PlayerMode");
                                          ctx.runtime.UI().Show("LobbyMode");
                                      }),
                            {0, 1});
    deck.buttonHome = &home;
    deck.obj_optionbtnEnable = &UiBuilder::AnchorAt(
        ui.Button(top, "obj_optionbtnEnable", "button_option", {150, 150}, {840, 440, 0},
                  [&ctx] { ctx.runtime.UI().Show("SettingsPopup"); }),
        {1, 1});
    // A plain image in the place of the enabled button, so it has no click handler. Exactly one of
    // the two forms should be active, and it starts with the enabled one.
    deck.obj_optionbtnDisable = &UiBuilder::AnchorAt(
        ui.Image(top, "obj_optionbtnDisable", "button_option_disabled", {150, 150}, {840, 440, 0}),
        {1, 1});
    deck.obj_optionbtnDisable->SetActive(false);
    deck.TopPanel = &top;

    // The score overlay after a sing-along.
    Node& scoreLayer = ui.Stretch(player, "ScoreManager");
    // The highest order set in this function, so the score covers the movie, the top panel and the
    // microphone.
    scoreLayer.AddCanvas().sortingOrder = 30;
    // The dimming image below fills the whole screen. Without this it would swallow touches even
    // when no score is showing.
    scoreLayer.AddCanvasGroup().blocksRaycasts = false;
    scoreLayer.canvasGroup->interactable = false;
    ui.Stretch(scoreLayer, "dim").AddImage().color = {0.1f, 0.05f, 0.2f, 0.55f};
    Node& burst = ui.Image(scoreLayer, "effectImage", "effect_burst", {760, 760}, {0, 30, 0});
    Node& bigStar = ui.Image(scoreLayer, "scoreStar", "score_star", {460, 460}, {0, 30, 0});
    Node& scoreLabel =
        ui.Label(scoreLayer, "scoreLabel", "", 150, {400, 180}, {0, 10, 0}, {1, 1, 1, 0});
    // The overlay's nodes are handed over by pointer and belong to the same layer as the
    // component, so they live and go together.
    auto& scoreManager = scoreLayer.AddComponent<ScoreManager>(ctx);
    scoreManager.effectImage = &burst;
    scoreManager.scoreStar = &bigStar;
    scoreManager.scoreLabel = &scoreLabel;
    // Set here because the video component was created before this overlay existed. It is the link
    // by which the video side reaches the score display.
    video.scoreManager = &scoreManager;
    return deck;
}

}  // namespace sc
