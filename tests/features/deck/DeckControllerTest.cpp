// SPDX-License-Identifier: Apache-2.0
// The deck controller on the headless host: opening a pack, the card carousel's snaps, canDrag,
// the idle hint and the back key in each screen state.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/widgets/Carousel.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCardDeck.h"
#include "features/packs/PackSelector.h"
#include "features/ui/Popup.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

// Drives the pack and deck screens the way a player would and then reads the scene back by path.
// Each test builds its own HeadlessApp, so no state carries over between tests, and those about
// the deck go through OpenDeck first. Input comes as script text or, where speed or a pause
// matters, from a Finger; results come back through Holds and Number. Where a script is not
// enough, a test takes the component with Find and sets or calls it directly. The waits are part
// of each check, since a read straight after a tap sees the state before the animations have run.
TEST(DeckController, OpenDeckStartsAFreshListAtTheFirstCardAndShowsTheTopPanelHalfASecondLater) {
    HeadlessApp app;
    OpenDeck(app);
    // Flip the second card to its front, then leave and open the same pack again.
    app.Run(R"(
        tap SoundCardDeck.buttonSlideRight
        wait 0.6
        expect SoundCardDeck.currentIndex == 1
        tap SoundCardDeck.buttonFlip
        wait 0.8
        expect SoundCardDeck.list[1].isFront == true
        expect Deck.card[1].image.sprite == "pack1_2"
        expect SoundCardDeck.backgroundImage.sprite == "pack1_2_back"
        tap SoundCardDeck.buttonHome
        wait 0.5
        expect ui.LobbyMode.visible == true
        expect SoundCardDeck.buttonHome.active == false
        tap PackSelector.buttonStart
    )");
    // No wait follows the last tap, so these checks see what opening sets at once. Card 1 was left
    // on its front, and finding it on its back again shows that a flip does not survive leaving
    // the pack.
    EXPECT_TRUE(app.Holds("SoundCardDeck.currentIndex == 0"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[1].isFront == false"));
    EXPECT_TRUE(app.Holds("Deck.card[1].image.sprite == \"pack1_2_back\""));
    EXPECT_TRUE(app.Holds("Deck.card[0].x == 0"));  // the first card at the snap position
    EXPECT_TRUE(app.Holds("SoundCardDeck.currentSoundCard.dataIndex == 0"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonHome.active == true"));
    // The background keeps the last snapped card until the carousel snaps again.
    EXPECT_TRUE(app.Holds("SoundCardDeck.backgroundImage.sprite == \"pack1_2_back\""));
    // The top panel vanishes at once and comes back after 0.5 s.
    EXPECT_TRUE(app.Holds("ui.TopPanel.alpha == 0"));
    // The two waits bracket the delay: the panel is still hidden after 0.45 s and back by 0.55 s.
    app.Run("wait 0.45");
    EXPECT_TRUE(app.Holds("ui.TopPanel.alpha == 0"));
    app.Run("wait 0.1");
    EXPECT_TRUE(app.Holds("ui.TopPanel.alpha == 1"));
}

struct OptionCase {
    const char* prefix;
    bool disabledForm;
};

TEST(DeckController, OptionButtonFormFollowsTheExactPackPrefix) {
    // The near misses pin down the match: pack4 without its underscore, the same prefix in
    // capitals and an empty one all get the enabled form.
    const OptionCase cases[] = {
        {"pack4_", true}, {"pack5_", true},  {"pack1_", false},
        {"pack4", false}, {"PACK4_", false}, {"", false},
    };
    HeadlessApp app;
    PackSelector& selector = Find<PackSelector>(app);
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.prefix);
        // One app serves the whole loop, so the prefix of pack 0 is overwritten before each
        // opening. The home tap at the end brings back the start button that the next OpenDeck
        // needs.
        selector.list[0].preFix = c.prefix;
        OpenDeck(app);
        // An active flag reads as 0 or 1 and the bool converts to the same, so the pair of checks
        // demands that exactly one form shows.
        EXPECT_EQ(app.Number("SoundCardDeck.obj_optionbtnDisable.active"), c.disabledForm);
        EXPECT_EQ(app.Number("SoundCardDeck.obj_optionbtnEnable.active"), !c.disabledForm);
        app.Run("tap SoundCardDeck.buttonHome\nwait 0.5");
    }
}

struct ThirdCardCase {
    int pack;  // data index of the pack
    const char* background;
};
// GoogleTest finds this by argument-dependent lookup and prints the pack number for a case instead
// of the raw bytes of the struct.
void PrintTo(const ThirdCardCase& c, std::ostream* out) {
    *out << "pack " << c.pack;
}

class DeckThirdCard : public ::testing::TestWithParam<ThirdCardCase> {};

TEST_P(DeckThirdCard, SnapShowsTheCardBackAsBackgroundAndEnablesFlip) {
    const ThirdCardCase& c = GetParam();
    HeadlessApp app;
    // Pack 0 needs no tap and pack 3 takes three, each with time to settle before the next.
    for (int i = 0; i < c.pack; ++i) app.Run("tap PackSelector.buttonSlideRight\nwait 0.5");
    OpenDeck(app);
    // A swipe of about two cells that stops before lifting: no fling, the row settles on the
    // third card. The drag start disables flip, the snap makes it usable again.
    {
        Finger finger(app, "Deck.card[0]");
        // 26 steps of 40 px make 1040 px. The finger lifts in its destructor at the end of the
        // block, after the still frames.
        finger.Move(-40, 0, 26);
        EXPECT_TRUE(app.Holds("SoundCardDeck.buttonFlip.interactable == false"));
        app.Frames(20);
    }
    // canDrag turns true with the snap, so the index and the background are read only once the row
    // has settled.
    app.Run("wait-until SoundCardDeck.canDrag == true 3");
    EXPECT_EQ(app.Number("SoundCardDeck.currentIndex"), 2);
    EXPECT_TRUE(app.Holds("SoundCardDeck.currentSoundCard.index == 2"));
    EXPECT_TRUE(
        app.Holds(std::string("SoundCardDeck.backgroundImage.sprite == \"") + c.background + "\""));
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonFlip.interactable == true"));
    // A flipped card still gives the back as background.
    app.Run(
        "tap SoundCardDeck.buttonFlip\nwait 0.8\ntap SoundCardDeck.buttonSlideRight\nwait 0.5\n"
        "tap SoundCardDeck.buttonSlideLeft\nwait 0.5");
    // The trip to the next card and back makes the carousel snap on the flipped card again, which
    // is when the background is chosen.
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[2].isFront == true"));
    EXPECT_TRUE(
        app.Holds(std::string("SoundCardDeck.backgroundImage.sprite == \"") + c.background + "\""));
}

INSTANTIATE_TEST_SUITE_P(Packs, DeckThirdCard,
                         ::testing::Values(ThirdCardCase{0, "pack1_3_back"},
                                           ThirdCardCase{1, "lumo_card_3_back"},
                                           ThirdCardCase{3, "pack4_3_back"}));

TEST(DeckController, AQuickFlickCarriesTheRowOnAfterTheFingerLifts) {
    HeadlessApp app;
    OpenDeck(app);
    // The temporary Finger is destroyed at the end of this statement, so the release follows the
    // last move with no pause. By the scale of the slow swipe above, 300 px is less than one cell,
    // so reaching index 2 takes the momentum.
    Finger(app, "Deck.card[0]").Move(-60, 0, 5);  // 300 px in 5 frames, released at speed
    app.Run("wait-until SoundCardDeck.canDrag == true 3");
    EXPECT_GE(app.Number("SoundCardDeck.currentIndex"), 2);
}

TEST(DeckController, CanDragOnlyWithTheSnap) {
    HeadlessApp app;
    OpenDeck(app);
    EXPECT_TRUE(app.Holds("SoundCardDeck.canDrag == true"));
    app.Run("tap SoundCardDeck.buttonSlideRight");
    EXPECT_TRUE(app.Holds("SoundCardDeck.canDrag == false"));
    // The wait ends when the index changes and canDrag is read with no further wait, so the two
    // must change together.
    app.Run("wait-until SoundCardDeck.currentIndex == 1 1");
    EXPECT_TRUE(app.Holds("SoundCardDeck.canDrag == true"));
    // The carousel's stop notification alone clears it too (the snap that follows sets it).
    SoundCardDeck& deck = Find<SoundCardDeck>(app);
    // A few frames move the clock on, so that a restarted guideTimer is strictly later than the
    // value saved next.
    app.Frames(3);
    const double before = deck.guideTimer;
    deck.scroller->scrollerScrollingChanged(*deck.scroller, false);
    EXPECT_FALSE(deck.canDrag);
    EXPECT_GT(deck.guideTimer, before);
}

TEST(DeckController, IdleHintEveryFiveSecondsOnlyWhileUndocked) {
    HeadlessApp app;
    OpenDeck(app);
    const double opened = app.Number("SoundCardDeck.guideTimer");
    const double base = app.Number("HandGuide.guidesStarted");
    // guideTimer holds the clock time of its last restart, and OpenDeck has already used part of
    // the first interval. If 0.6 s are gone, the next wait is 4.3 s and the check falls at 4.9 s.
    const double sinceOpen = app.Rt().Time() - opened;
    app.Seconds(4.9 - sinceOpen);
    EXPECT_EQ(app.Number("HandGuide.guidesStarted"), base);
    // This reaches 5.05 s, just past the first hint; five seconds more reach 10.05 s, just past
    // the second.
    app.Seconds(0.15);
    EXPECT_EQ(app.Number("HandGuide.guidesStarted"), base + 1);
    app.Seconds(5);
    EXPECT_EQ(app.Number("HandGuide.guidesStarted"), base + 2);

    DockCard(app, 0);
    const double docked = app.Rt().Time();
    // Eleven seconds would be long enough for two more hints if docking did not hold them back.
    app.Seconds(11);
    EXPECT_EQ(app.Number("HandGuide.guidesStarted"), base + 2);
    // The idle timer kept restarting while docked.
    EXPECT_GT(app.Number("SoundCardDeck.guideTimer"), docked + 5);
    EXPECT_LT(app.Rt().Time() - app.Number("SoundCardDeck.guideTimer"), 5);
}

TEST(DeckController, BackKeyOnThePackScreenRaisesTheExitDialogAndClosesWhatIsOpen) {
    HeadlessApp app;
    app.Run(R"(
        key back
        expect ui.Popup.visible == true
        expect ui.PopupBackground.visible == true
        expect Popup.type == 4
        expect Popup.Title.text == "Quit"
        expect Popup.ButtonGroupYesNo.active == true
        expect Popup.ButtonGroupOK.active == false
        wait 0.5
        key back
        expect ui.Popup.visible == false
        expect ui.PopupBackground.visible == false
        wait 0.5
        tap ui.LobbyMode.buttonSettings
        wait 0.5
        expect ui.SettingsPopup.visible == true
        key back
        expect ui.SettingsPopup.visible == false
        expect ui.Popup.visible == false
        wait 0.5
        key back
        wait 0.5
        tap Popup.ButtonGroupYesNo.buttonNo
        expect ui.Popup.visible == false
        expect ui.PopupBackground.visible == false
        wait 0.5
    )");
    // Closing the dialog with the back key or with No must leave the app running; the request
    // comes only after Yes.
    EXPECT_FALSE(app.Rt().QuitRequested());
    app.Run("key back\nwait 0.5\ntap Popup.ButtonGroupYesNo.buttonYes");
    EXPECT_TRUE(app.Rt().QuitRequested());
}

TEST(DeckController, BackKeyOnTheDeckScreenUndocksADockedCardAndOtherwiseDoesNothing) {
    HeadlessApp app;
    OpenDeck(app);
    app.Run(R"(
        key back
        wait 0.3
        expect ui.PlayerMode.visible == true
        expect ui.LobbyMode.visible == false
        expect ui.Popup.visible == false
        expect SoundCardDeck.isDocked == false
    )");
    // With a card docked the same key has something to undo. The flags are read at once, the
    // height only after 0.9 s, when the spring back to y 145 is over.
    DockCard(app, 0);
    app.Run(R"(
        key back
        expect SoundCardDeck.isDocked == false
        expect Deck.card[0].isDock == false
        wait 0.9
        expect Deck.card[0].y == 145
        expect ui.PlayerMode.visible == true
        expect ui.Popup.visible == false
    )");
}

TEST(DeckController, BackKeyOnTheDeckScreenClosesAnOpenDialogFirst) {
    HeadlessApp app;
    OpenDeck(app);
    DockCard(app, 0);
    // A direct call raises the dialog over a docked card, so one back key has two things it could
    // undo. The dialog must take it and the card must stay docked.
    Find<Popup>(app).StorageFullPopup();
    app.Run(R"(
        wait 0.3
        key back
        expect ui.Popup.visible == false
        expect ui.PopupBackground.visible == false
        expect SoundCardDeck.isDocked == true
    )");
}

}  // namespace
}  // namespace sc::test
