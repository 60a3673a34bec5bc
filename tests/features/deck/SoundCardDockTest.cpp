// SPDX-License-Identifier: Apache-2.0
// The card cell on the headless host: the split between scrolling and pulling, docking, undocking,
// the spring back to the row, and the best score shown on a card.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "adapters/sdl/SdlTestSupport.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/ScrollRect.h"
#include "features/catalogue/NamingRules.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/HandGuide.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "ports/Preferences.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

// Checks one card's life between the row and the dock: which moves scroll the row and which pull
// the card, when a pull docks, what an undock restores, and how a stored score appears on the
// card. Gestures come from a Finger or a script drag, and the effects are read from the card's
// local y, the row position and a DeckButtons snapshot taken by ReadButtons. Docking happens in
// two stages, the flags at once and the buttons and music once the slide has ended, so many checks
// depend on exact waits. Tests that compare before and after first wait for the slide and the
// music fade to finish.
float RowPosition(HeadlessApp& app) {
    return Find<SoundCardDeck>(app).scroller->GetScrollRect().position;
}

// The deck-wide state a dock or an undock switches, read in one go.
struct DeckButtons {
    bool play, sing, flip, slideLeft, slideRight;
    double topPanelOrder;
    // The defaulted comparison covers every field, so one EXPECT_EQ on a snapshot also catches a
    // change in a button the test did not have in mind.
    bool operator==(const DeckButtons&) const = default;
};

DeckButtons ReadButtons(HeadlessApp& app) {
    // The values are matched to the fields by position, here and in the expected literals: play,
    // sing, flip, left, right, then the panel order. A new field has to be added at the same place
    // in all of them.
    return {app.Holds("SoundCardDeck.buttonPlay.interactable == true"),
            app.Holds("SoundCardDeck.buttonSing.interactable == true"),
            app.Holds("SoundCardDeck.buttonFlip.interactable == true"),
            app.Holds("SoundCardDeck.buttonSlideLeft.interactable == true"),
            app.Holds("SoundCardDeck.buttonSlideRight.interactable == true"),
            app.Number("SoundCardDeck.TopPanel.sortingOrder")};
}

struct Move {
    float dx, dy;
    int steps;
};

// One gesture and its outcome. A cardDy of 0 also means that the card must not count as being
// pulled.
struct SplitCase {
    const char* name;
    std::vector<Move>
        moves;     // in screen pixels, one step per frame; the first step starts the drag
    float cardDy;  // expected change of the card's local y while still held
    bool rowScrolls;
};
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SoundCardDragSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SoundCardDragSplit, DecidesEventByEventBetweenTheRowAndTheCard) {
    const SplitCase& c = GetParam();
    HeadlessApp app;
    OpenDeck(app);
    // The position is taken before the finger goes down, so any scrolling by the gesture shows as
    // a difference.
    const float row = RowPosition(app);
    Finger finger(app, "Deck.card[0]");
    for (const Move& m : c.moves) finger.Move(m.dx, m.dy, m.steps);
    // The finger is still down here, so no spring back has begun. For the vertical pull, 12 px and
    // then five steps of 8 px give -52, which puts the card at y 93; for the tie, 12 and three
    // times 6 give -30.
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY + c.cardDy, 0.01);
    EXPECT_EQ(RowPosition(app) != row, c.rowScrolls);
    EXPECT_EQ(app.Number("Deck.card[0].isTryDock"), c.cardDy != 0);
}

// The first step of each gesture (12 px) crosses the drag threshold and counts in full.
INSTANTIATE_TEST_SUITE_P(
    Gestures, SoundCardDragSplit,
    ::testing::Values(
        SplitCase{"HorizontalSwipeScrollsAndLeavesTheCard", {{-12, 0, 1}, {-20, 3, 6}}, 0, true},
        SplitCase{"VerticalPullMovesTheCard", {{0, -12, 1}, {3, -8, 5}}, -52, false},
        SplitCase{"TieCountsAsVertical", {{-12, -12, 1}, {6, -6, 3}}, -30, false},
        // Once off the row (more than 5 from y 145), a mostly sideways event moves the card
        // vertically.
        SplitCase{"CardOffTheRowMovesVertically", {{0, -12, 1}, {-20, -2, 4}}, -20, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Which side the card shows when it docks decides whether sing becomes usable: it does with the
// back showing and does not with the front.
struct DockSideCase {
    const char* name;
    bool front;
    bool singAfterDock;
};
void PrintTo(const DockSideCase& c, std::ostream* out) {
    *out << c.name;
}

class SoundCardAutoDock : public ::testing::TestWithParam<DockSideCase> {};

TEST_P(SoundCardAutoDock, SlowPullDocksAtTheLineSlidesIntoTheDockAndFreezesTheDeck) {
    const DockSideCase& c = GetParam();
    HeadlessApp app;
    OpenDeck(app);
    if (c.front)
        app.Run(
            "tap SoundCardDeck.buttonFlip\nwait 0.8\nexpect SoundCardDeck.list[0].isFront == true");
    // A hint is started and left to run for 10 frames, so that the dock has a visible one to
    // clear; otherwise the alpha check below would prove nothing.
    Find<HandGuide>(app).InsertGuide();
    app.Frames(10);
    const double docks = app.Number("AudioManager.effectCount");
    // Declared outside the block because the timing checks after the finger has gone still count
    // from this moment.
    double dockedAt = 0;
    {
        Finger finger(app, "Deck.card[0]");
        finger.Move(0, -12);
        // The card goes down 4 px per frame until it docks by itself. The bound at -60 ends the
        // loop if that never happens, and the checks below then fail instead of the test hanging.
        while (app.Number("Deck.card[0].isDock") == 0 && app.Number("Deck.card[0].y") > -60)
            finger.Move(0, -4);
        dockedAt = app.Rt().Time();
        // The gesture ended on the event that reached the line.
        EXPECT_LE(app.Number("Deck.card[0].y"), SoundCard::kAutoDockY);
        // The slow steps keep the card close to the line, so a dock that came a few events late
        // would fall outside this margin of 8.
        EXPECT_GT(app.Number("Deck.card[0].y"), SoundCard::kAutoDockY - 8);
        EXPECT_TRUE(app.Holds("AudioManager.lastEffect == \"dock\""));
        EXPECT_EQ(app.Number("AudioManager.effectCount"), docks + 1);
        EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == true"));
        EXPECT_TRUE(app.Holds("SoundCardDeck.canDrag == false"));
        // The hand hint was cleared at once.
        EXPECT_TRUE(app.Holds("HandGuide.alpha == 0"));
        EXPECT_TRUE(app.Holds("HandGuide.y == -100"));
        const double y = app.Number("Deck.card[0].y");
        // The finger goes up 90 px while the card must keep sinking towards the dock, which shows
        // that the slide and not the finger now moves it.
        finger.Move(0, 30, 3);  // no longer followed
        EXPECT_LT(app.Number("Deck.card[0].y"), y);
    }
    EXPECT_FALSE(Find<SoundCardDeck>(app).scroller->GetScrollRect().enabled);
    // The waits count from dockedAt because the finger's moves and its release have already used
    // some frames. The reads at 0.26 s and 0.31 s bracket the end of the slide.
    app.Seconds(dockedAt + 0.26 - app.Rt().Time());
    EXPECT_GT(app.Number("Deck.card[0].y"), SoundCard::kDockY);
    // Play stays disabled during the slide and is usable by the next read, when the card is in
    // place.
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonPlay.interactable == false"));
    app.Seconds(dockedAt + 0.31 - app.Rt().Time());
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kDockY, 0.01);
    const DeckButtons docked{true, c.singAfterDock, false, false, false, -1};
    EXPECT_EQ(ReadButtons(app), docked);
    // The music fades out over one second, then pauses.
    app.Run("wait 0.5");
    EXPECT_GT(app.Number("SoundCardDeck.BgmVolume"), 0.2);
    EXPECT_LT(app.Number("SoundCardDeck.BgmVolume"), 0.8);
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmPlaying == true"));
    app.Run("wait 0.55");
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmVolume == 0"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmPlaying == false"));
}

INSTANTIATE_TEST_SUITE_P(Sides, SoundCardAutoDock,
                         ::testing::Values(DockSideCase{"Back", false, true},
                                           DockSideCase{"Front", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundCardDock, ReleaseAboveTheLineSpringsBackToTheRowWithAnOvershoot) {
    HeadlessApp app;
    OpenDeck(app);
    Node* word = app.NodeAt("SoundCardDeck.wordText");
    // The label is made opaque first, so that the fade checked below has something to take away.
    word->text->color = Color::White();
    {
        Finger finger(app, "Deck.card[0]");
        // 12 px and 23 steps of 7 px add up to 173, and 145 less 173 is -28, still above the line
        // where a card docks by itself.
        finger.Move(0, -12).Move(0, -7, 23);  // down to y -28
        EXPECT_NEAR(app.Number("Deck.card[0].y"), -28, 0.01);
    }
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.canDrag == true"));
    EXPECT_TRUE(Find<SoundCardDeck>(app).scroller->GetScrollRect().inertia);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    EXPECT_EQ(ReadButtons(app), (DeckButtons{false, false, true, true, true, 22}));
    double highest = -1000;
    // The peak is sampled on each frame because the overshoot is brief and a single read at the
    // end would miss it.
    for (int frame = 0; frame < 47; ++frame) {
        app.Frames(1);
        highest = std::max(highest, app.Number("Deck.card[0].y"));
    }
    EXPECT_GT(highest, SoundCard::kRowY + 5);  // the elastic overshoot
    EXPECT_LT(word->text->color.a, 0.01f);     // the word label faded out over 0.5 s
    app.Frames(2);
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY, 0.01);
}

TEST(SoundCardDock, DockedCardTouchedOrWiggledSidewaysStaysDocked) {
    HeadlessApp app;
    OpenDeck(app);
    DockCard(app, 0);
    // This outlasts the music fade, so the snapshot below is of a settled deck and a later
    // difference can only come from the touches.
    app.Run("wait 1.2");
    const DeckButtons before = ReadButtons(app);
    const double effects = app.Number("AudioManager.effectCount");
    app.Run("tap Deck.card[0]\nwait 0.2");
    Finger(app, "Deck.card[0]").Move(-12, 0).Move(15, 0, 4);
    app.Run("wait 1");
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == true"));
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kDockY, 0.01);
    // Docking and undocking each play a sound, so an unchanged count shows that neither ran, not
    // even as a pair that cancelled out.
    EXPECT_EQ(app.Number("AudioManager.effectCount"), effects);
    EXPECT_EQ(ReadButtons(app), before);
}

TEST(SoundCardDock, ShortUpwardPullUndocksAndRestoresBrowsing) {
    HeadlessApp app;
    OpenDeck(app);
    DockCard(app, 0);
    app.Run("wait 1.2\nexpect SoundCardDeck.BgmPlaying == false");
    // A single 12 px step is enough. The finger is a temporary and lifts at the end of the
    // statement, so the undock does not need a long pull.
    Finger(app, "Deck.card[0]").Move(0, 12);
    EXPECT_TRUE(app.Holds("AudioManager.lastEffect == \"undock\""));
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    EXPECT_TRUE(app.Holds("Deck.card[0].isDock == false"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.canDrag == true"));
    EXPECT_TRUE(Find<SoundCardDeck>(app).scroller->GetScrollRect().enabled);
    EXPECT_EQ(ReadButtons(app), (DeckButtons{false, false, true, true, true, 22}));
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonPause.active == false"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonPlay.active == true"));
    // The music is playing again at once, while its volume takes about a second to climb back to
    // 1.
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmPlaying == true"));
    app.Run("wait 0.5");
    EXPECT_GT(app.Number("SoundCardDeck.BgmVolume"), 0.2);
    EXPECT_LT(app.Number("SoundCardDeck.BgmVolume"), 0.8);
    app.Run("wait 0.55");
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmVolume == 1"));
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY, 0.01);
}

TEST(SoundCardDock, DockedCardPulledDownSnapsBackWithoutButtonChanges) {
    HeadlessApp app;
    OpenDeck(app);
    DockCard(app, 0);
    app.Run("wait 1.2");
    const DeckButtons before = ReadButtons(app);
    const double effects = app.Number("AudioManager.effectCount");
    {
        Finger finger(app, "Deck.card[0]");
        finger.Move(0, -12);
        // The wide tolerance leaves room for the slide back, which may already have lifted the
        // card a little in the same frame.
        EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kDockY - 12, 1.5);
        finger.Move(0, -30, 3);  // the gesture already ended
        EXPECT_GT(app.Number("Deck.card[0].y"), SoundCard::kDockY - 12.01);
    }
    // The snap back counts as a dock for the sound, yet the buttons and the paused music must stay
    // as they were.
    EXPECT_EQ(app.Number("AudioManager.effectCount"), effects + 1);
    EXPECT_TRUE(app.Holds("AudioManager.lastEffect == \"dock\""));
    app.Run("wait 0.3");
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kDockY, 0.01);
    EXPECT_EQ(ReadButtons(app), before);
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == true"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmPlaying == false"));
}

struct UndockCase {
    const char* name;
    const char* undock;  // script lines
};
void PrintTo(const UndockCase& c, std::ostream* out) {
    *out << c.name;
}

// Both ways out of the dock must leave the row equally usable, so they share one test body.
class SoundCardUndockThenBrowse : public ::testing::TestWithParam<UndockCase> {};

// The gesture that docked ended without an end-drag; the row must not stay held by it.
TEST_P(SoundCardUndockThenBrowse, ArrowsAndSwipesWorkAgain) {
    HeadlessApp app;
    OpenDeck(app);
    DockCard(app, 0);
    app.Run(std::string("wait 1.2\n") + GetParam().undock + "\nwait 1");
    ASSERT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    // A drag still marked as running would keep the row held and the arrow below would not turn
    // it, so this is checked before the browsing.
    EXPECT_FALSE(Find<SoundCardDeck>(app).scroller->GetScrollRect().IsDragging());
    app.Run("tap SoundCardDeck.buttonSlideRight\nwait 0.6\nexpect SoundCardDeck.currentIndex == 1");
    app.Run("drag Deck.card[1] -300 0 0.5\nwait 1\nexpect SoundCardDeck.currentIndex == 2");
}

INSTANTIATE_TEST_SUITE_P(Ways, SoundCardUndockThenBrowse,
                         ::testing::Values(UndockCase{"PullUp", "drag Deck.card[0] 0 40 0.2"},
                                           UndockCase{"BackKey", "key back"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundCardDock, BackKeyDuringTheDockSlideUndocksWithoutTheDockedState) {
    HeadlessApp app;
    OpenDeck(app);
    // An ASSERT inside a helper only returns from the helper. The wrapper stops this test as well,
    // so the back key is not pressed on a card that never started to dock.
    ASSERT_NO_FATAL_FAILURE(StartDocking(app, 0));
    // 1.5 s is longer than the rest of the slide and a full music fade together, so a completion
    // that still ran late would show in the checks.
    app.Run("key back\nwait 1.5");
    // The interrupted slide never ran its completion: nothing of the docked state is left.
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    EXPECT_EQ(ReadButtons(app), (DeckButtons{false, false, true, true, true, 22}));
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmPlaying == true"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.BgmVolume == 1"));
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY, 0.01);
}

TEST(SoundCardDock, VerticalPullWhileTheRowMovesDoesNotMoveTheCard) {
    HeadlessApp app;
    OpenDeck(app);
    // There is no wait after the tap, so the pull below starts while the row is still turning.
    app.Run("tap SoundCardDeck.buttonSlideRight");
    ASSERT_TRUE(app.Holds("SoundCardDeck.canDrag == false"));
    {
        Finger finger(app, "Deck.card[0]");
        // 62 px straight down would clearly move a card in a resting row.
        finger.Move(0, -12).Move(0, -10, 5);
        EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY, 0.01);
    }
    app.Run("wait-until SoundCardDeck.canDrag == true 2");
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY, 0.01);
}

struct BandCase {
    int score;
    Color star;
};

TEST(SoundCardScore, StarColourFollowsTheScoreBand) {
    const Color green{0.17f, 1, 0.17f, 1}, gold{1, 0.85f, 0.17f, 1}, magenta{1, 0.17f, 1, 1};
    // Both edges of each band are covered: green from 70 to 79, gold from 80 to 89. Magenta is for
    // 90 and up, but also for what falls below the bands, such as 69 or -5.
    const BandCase cases[] = {{70, green},    {79, green},   {80, gold},
                              {85, gold},     {89, gold},    {90, magenta},
                              {100, magenta}, {69, magenta}, {-5, magenta}};
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.score);
        const Color got = SoundCard::ScoreColor(c.score);
        EXPECT_FLOAT_EQ(got.r, c.star.r);
        EXPECT_FLOAT_EQ(got.g, c.star.g);
        EXPECT_FLOAT_EQ(got.b, c.star.b);
        EXPECT_FLOAT_EQ(got.a, c.star.a);
    }
}

// On screen the star shows the band's colour as named (its art is white under the tint), and the
// digits are dark on their light outline.
TEST(SoundCardScore, TheBadgeShowsTheBandColourAsNamedAndDarkDigits) {
    HeadlessApp app;
    IPreferences& prefs = app.Ctx().prefs;
    // One score for each band, stored before the deck opens so that the cards already have them
    // when they are filled.
    prefs.SetInt(ScoreKey(0, 0), 75);
    prefs.SetInt(ScoreKey(0, 1), 85);
    prefs.SetInt(ScoreKey(0, 2), 95);
    OpenDeck(app);
    app.Run("tap SoundCardDeck.buttonSlideRight\nwait 0.6");  // the three cards on screen
    const std::string shot = app.Dir() / "badges.png";
    app.Host().Screenshot(shot);
    const sdltest::Screenshot picture(shot);
    // These are the band colours in bytes: 0.17 times 255 is about 43 and 0.85 times 255 about
    // 217.
    const sdltest::Rgb named[] = {{43, 255, 43}, {255, 217, 43}, {255, 43, 255}};
    for (int card = 0; card < 3; ++card) {
        SCOPED_TRACE(card);
        Node* star = app.NodeAt("Deck.card[" + std::to_string(card) + "].scoreStar");
        ASSERT_NE(star, nullptr);
        // The pixel comes from the rendered picture, so this also catches star art that would
        // darken or shift the tint. The tolerance of 12 allows for small rendering differences.
        EXPECT_TRUE(sdltest::Near(picture.At(CentreOf(*star)), named[card], 12));
        const Text& digits =
            *app.NodeAt("Deck.card[" + std::to_string(card) + "].scoreLabel")->text;
        // The darkness is checked on the ink, since the label's own colour is a tint that stays
        // white when a score shows.
        EXPECT_LT(digits.ink.r + digits.ink.g + digits.ink.b, 0.6f);
        EXPECT_GT(digits.outline, 0);
        EXPECT_EQ(digits.outlineColor, Color::White());
    }
}

TEST(SoundCardScore, StoredScoresOfTheOpenPackShowOnItsCards) {
    HeadlessApp app;
    IPreferences& prefs = app.Ctx().prefs;
    prefs.SetInt(ScoreKey(0, 0), 85);
    prefs.SetInt(ScoreKey(0, 2), 72);
    // The score sits on card 1, which has none in pack 0, so a mix-up between the packs would show
    // in either half of the script.
    prefs.SetInt(ScoreKey(1, 1), 95);  // another pack's card
    OpenDeck(app);
    // A card without a score hides star, backing and digits through their alpha. After the change
    // of pack, cards 0 and 2 must lose the badges they had, which shows that opening a deck also
    // clears old scores.
    app.Run(R"(
        expect Deck.card[0].scoreLabel.text == "85"
        expect Deck.card[0].scoreStar.color == "1,0.85,0.17,1"
        expect Deck.card[0].starBack.color == "1,1,1,1"
        expect Deck.card[0].scoreLabel.color == "1,1,1,1"
        expect Deck.card[1].scoreStar.alpha == 0
        expect Deck.card[1].starBack.alpha == 0
        expect Deck.card[1].scoreLabel.alpha == 0
        expect Deck.card[2].scoreLabel.text == "72"
        expect Deck.card[2].scoreStar.color == "0.17,1,0.17,1"
        tap SoundCardDeck.buttonHome
        wait 0.5
        tap PackSelector.buttonSlideRight
        wait 0.6
        tap PackSelector.buttonStart
        wait 0.6
        expect Deck.card[0].scoreStar.alpha == 0
        expect Deck.card[1].scoreLabel.text == "95"
        expect Deck.card[1].scoreStar.color == "1,0.17,1,1"
        expect Deck.card[2].scoreStar.alpha == 0
    )");
}

}  // namespace
}  // namespace sc::test
