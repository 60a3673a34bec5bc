// SPDX-License-Identifier: Apache-2.0
// The deck at the awkward moments a child finds: taps and pulls during the dock move and during a
// snap, a side card pulled down, home and the back key while a card slides into the dock or the
// score shows, the settings page opened from the deck. Each ends in a state the child can go on
// from.

#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/Carousel.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

TEST(DeckAwkwardMoments, AnArrowTappedDuringTheDockMoveLeavesTheRowAndTheDockedCard) {
    for (const char* arrow : {"buttonSlideLeft", "buttonSlideRight"}) {
        SCOPED_TRACE(arrow);
        HeadlessApp app;
        OpenDeck(app);
        app.Run(
            "tap SoundCardDeck.buttonSlideRight\nwait 0.6");  // the second card, arrows both ways
        StartDocking(app, 1);
        app.Run(std::string("tap SoundCardDeck.") + arrow + "\nwait 1");
        EXPECT_TRUE(app.Script(R"(
            expect SoundCardDeck.currentIndex == 1
            expect SoundCardDeck.currentSoundCard.dataIndex == 1
            expect Deck.card[1].isDock == true
            expect Deck.card[1].x == 0
            expect Deck.card[1].y == -110
            expect SoundCardDeck.scroller.isSnapping == false
            expect SoundCardDeck.buttonSlideLeft.interactable == false
            expect SoundCardDeck.buttonPlay.interactable == true
        )"));
        // The back key takes out the card that is in the dock.
        app.Run("key back\nwait 1");
        EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
        EXPECT_TRUE(app.Holds("Deck.card[1].isDock == false"));
        EXPECT_NEAR(app.Number("Deck.card[1].y"), SoundCard::kRowY, 0.01);
    }
}

TEST(DeckAwkwardMoments, OnlyTheCentredCardCanBePulledIntoTheDock) {
    HeadlessApp app;
    OpenDeck(app);
    // The second card shows beside the first, whole enough to grab.
    app.Run("drag Deck.card[1] 0 -260 0.5\nwait 1");
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    EXPECT_TRUE(app.Holds("Deck.card[1].isDock == false"));
    EXPECT_NEAR(app.Number("Deck.card[1].y"), SoundCard::kRowY, 0.01);
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonPlay.interactable == false"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonFlip.interactable == true"))
        << "a drag that moved nothing gives flip back";
    // After a snap the first card is the side card, and the second the centred one.
    app.Run("tap SoundCardDeck.buttonSlideRight\nwait 0.6\ndrag Deck.card[0] 0 -260 0.5\nwait 1");
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    app.Run("drag Deck.card[1] 0 -260 0.5\nwait 1");
    EXPECT_TRUE(app.Holds("Deck.card[1].isDock == true"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.currentIndex == 1"));
}

TEST(DeckAwkwardMoments, AFlipDuringASnapTurnsTheCardItStartedOn) {
    HeadlessApp app;
    OpenDeck(app);
    app.Run("tap SoundCardDeck.buttonSlideRight");
    ASSERT_TRUE(app.Holds("SoundCardDeck.scroller.isSnapping == true"));
    app.Run("tap SoundCardDeck.buttonFlip\nwait 1");
    EXPECT_TRUE(app.Script(R"(
        expect SoundCardDeck.currentIndex == 1
        expect SoundCardDeck.list[0].isFront == true
        expect SoundCardDeck.list[1].isFront == false
        expect Deck.card[0].image.sprite == "pack1_1"
        expect Deck.card[1].image.sprite == "pack1_2_back"
    )"));
    // Back on the first card, its front says its own word.
    app.Run("tap SoundCardDeck.buttonSlideLeft\nwait 0.6");
    DockCard(app, 0);
    app.Run("wait 0.5\ntap SoundCardDeck.buttonPlay\nwait 0.2");
    EXPECT_TRUE(app.Holds("SoundCardDeck.wordText.text == \"Cat\""));
    EXPECT_TRUE(app.Holds("AudioManager.lastEffect == \"pack1_01\""));
}

TEST(DeckAwkwardMoments, APullThatCatchesTheCardInItsDockMoveStillEndsDocked) {
    HeadlessApp app;
    OpenDeck(app);
    StartDocking(app, 0);
    // The finger comes back at once and pulls the sliding card further down.
    Finger(app, "Deck.card[0]").Move(0, -12).Move(0, -6, 2);
    app.Run("wait 1.5");  // the slide, then the music's fade-out
    EXPECT_TRUE(app.Script(R"(
        expect Deck.card[0].isDockDone == true
        expect Deck.card[0].y == -110
        expect SoundCardDeck.buttonPlay.interactable == true
        expect SoundCardDeck.buttonSing.interactable == true
        expect SoundCardDeck.buttonSlideRight.interactable == false
        expect SoundCardDeck.TopPanel.sortingOrder == -1
        expect SoundCardDeck.BgmPlaying == false
    )"));
}

TEST(DeckAwkwardMoments, HomeDuringTheDockMoveTakesTheCardOutAndLeavesTheDeckBrowsing) {
    HeadlessApp app;
    OpenDeck(app);
    StartDocking(app, 0);
    app.Run("tap SoundCardDeck.buttonHome\nwait 1.2");
    EXPECT_TRUE(app.Script(R"(
        expect ui.LobbyMode.visible == true
        expect ui.PlayerMode.visible == false
        expect SoundCardDeck.isDocked == false
        expect Deck.card[0].isDock == false
        expect Deck.card[0].y == 145
        expect SoundCardDeck.TopPanel.sortingOrder == 22
        expect SoundCardDeck.BgmVolume == 1
    )"));
    OpenDeck(app);
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonPlay.interactable == false"));
    DockCard(app, 0);
}

TEST(DeckAwkwardMoments, BackDuringTheScoreUndocksAndTheScoreLeavesPlayAndSingToTheNextDock) {
    HeadlessApp app;
    app.InstallClip("pack1_video_01.mp4");
    OpenDeck(app);
    DockCard(app, 0);
    app.Run("tap SoundCardDeck.buttonSing\nwait-until log ~ \"End Video\" 8\nwait 0.5\nkey back");
    ASSERT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
    app.Run("wait 5");  // the score effect ends and hands back
    EXPECT_TRUE(app.Script(R"(
        expect ScoreManager.interactable == false
        expect SoundCardDeck.buttonPlay.interactable == false
        expect SoundCardDeck.buttonSing.interactable == false
        expect SoundCardDeck.buttonFlip.interactable == true
    )"));
    DockCard(app, 0);
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonPlay.interactable == true"));
}

struct BackCase {
    const char* name;
    const char* setup;   // script lines that open the pages
    const char* closed;  // the pages each back key closes, in order
};

// The back key closes what is on top first, on the deck as on the pack screen; a card docked
// under the pages comes out only after them.
TEST(DeckAwkwardMoments, TheBackKeyClosesThePagesOpenedFromTheDeckOneByOne) {
    const BackCase cases[] = {
        {"Settings", "tap SoundCardDeck.obj_optionbtnEnable\nwait 0.5", "SettingsPopup"},
        {"Premium",
         "tap SoundCardDeck.obj_optionbtnEnable\nwait 0.5\ntap ui.SettingsPopup.buttonPremium\n"
         "wait 0.5",
         "PremiumPopup SettingsPopup"},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessApp app;
        OpenDeck(app);
        app.Run(c.setup);
        std::string left = c.closed;
        while (!left.empty()) {
            const size_t space = left.find(' ');
            const std::string page = left.substr(0, space);
            left = space == std::string::npos ? "" : left.substr(space + 1);
            ASSERT_TRUE(app.Holds("ui." + page + ".visible == true")) << page;
            app.Run("key back\nwait 0.4");
            EXPECT_TRUE(app.Holds("ui." + page + ".visible == false")) << page;
        }
        EXPECT_TRUE(app.Holds("ui.PlayerMode.visible == true"));
    }
    // Opened during the dock move, the settings page covers a docked card: back closes the page,
    // then undocks.
    HeadlessApp app;
    OpenDeck(app);
    StartDocking(app, 0);
    app.Run("tap SoundCardDeck.obj_optionbtnEnable\nwait 1\nkey back\nwait 0.4");
    EXPECT_TRUE(app.Holds("ui.SettingsPopup.visible == false"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == true"));
    app.Run("key back\nwait 1");
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
}

}  // namespace
}  // namespace sc::test
