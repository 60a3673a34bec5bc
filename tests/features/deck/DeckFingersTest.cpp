// SPDX-License-Identifier: Apache-2.0
// The deck under several fingers and lost releases: a second finger's tap works while the first
// pulls a card, only one card is pulled at a time (a second pull or swipe is left out and never
// breaks the first), a resting thumb leaves the arrows working, and a press whose release never
// came does not eat the next tap.

#include <gtest/gtest.h>

#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCard.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

TEST(DeckFingers, ASecondFingersTapOnHomeWorksWhileTheFirstPullsACard) {
    HeadlessApp app;
    OpenDeck(app);
    Finger pull(app, "Deck.card[0]", 1);
    pull.Move(0, -12).Move(0, -8, 4);  // above the auto-dock line, held
    ASSERT_LT(app.Number("Deck.card[0].y"), SoundCard::kRowY - 20);
    app.Run("tap SoundCardDeck.buttonHome\nwait 1");
    // The pull ended with home: the card went back to the row, and nothing follows the finger.
    pull.Move(0, -60, 4);
    EXPECT_TRUE(app.Script(R"(
        expect ui.LobbyMode.visible == true
        expect ui.PlayerMode.visible == false
        expect SoundCardDeck.isDocked == false
        expect Deck.card[0].isDock == false
    )"));
    pull.Release();
    app.Run("wait 1");
    EXPECT_NEAR(app.Number("Deck.card[0].y"), SoundCard::kRowY, 0.5);
    EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
}

TEST(DeckFingers, ASecondPullOrSwipeIsLeftOutAndTheFirstPullDocks) {
    struct Case {
        const char* what;
        const char* secondAt;  // where the second finger presses
        float dx, dy;          // and how it moves, per frame
    };
    const Case cases[] = {
        {"a pull on the same card", "Deck.card[0]", 0, -30},
        {"a pull on the side card", "Deck.card[1]", 0, -30},
        {"a swipe of the row", "Deck.card[1]", -60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessApp app;
        OpenDeck(app);
        const double row = app.Number("SoundCardDeck.scroller.position");
        Finger first(app, "Deck.card[0]", 1);
        first.Move(0, -12).Move(0, -8, 3);
        const float held = static_cast<float>(app.Number("Deck.card[0].y"));
        Finger second(app, c.secondAt, 2);
        second.Move(c.dx, c.dy, 6);
        EXPECT_NEAR(app.Number("Deck.card[0].y"), held, 0.5) << "the first card stays put";
        EXPECT_NEAR(app.Number("Deck.card[1].y"), SoundCard::kRowY, 0.5);
        EXPECT_NEAR(app.Number("SoundCardDeck.scroller.position"), row, 0.5) << "the row stays";
        second.Release();
        EXPECT_TRUE(app.Holds("SoundCardDeck.isDocked == false"));
        first.Move(0, -40, 5);  // the first pull goes on, down into the dock
        first.Release();
        app.Run("wait 1");
        EXPECT_TRUE(app.Script(R"(
            expect SoundCardDeck.isDocked == true
            expect Deck.card[0].isDock == true
            expect Deck.card[0].y == -110
            expect Deck.card[1].y == 145
            expect SoundCardDeck.buttonPlay.interactable == true
        )"));
    }
}

// A child holding a tablet often rests a thumb on the screen: the arrows still turn the row, but
// not while a finger is on the row itself.
TEST(DeckFingers, AnArrowTurnsTheRowWhileAThumbRestsElsewhereButNotWhileTheRowIsHeld) {
    HeadlessApp app;
    OpenDeck(app);
    {
        Finger thumb(app, Vec2{30, 30}, 1);  // below the row, beside flip
        app.Run("tap SoundCardDeck.buttonSlideRight\nwait 1");
        EXPECT_TRUE(app.Holds("SoundCardDeck.currentIndex == 1"));
    }
    {
        Finger onTheRow(app, "Deck.card[1]", 1);
        app.Run("tap SoundCardDeck.buttonSlideRight\nwait 1");
        EXPECT_TRUE(app.Holds("SoundCardDeck.currentIndex == 1"));
    }
}

TEST(DeckFingers, APressWhoseReleaseWasLostDoesNotEatTheNextTap) {
    HeadlessApp app;
    OpenDeck(app);
    // A pull whose release never came: the next press ends it where the finger was last seen,
    // above the dock line, so the card springs back to the row; the tap itself works.
    Finger lost(app, "Deck.card[0]");
    lost.Move(0, -12).Move(0, -8, 3);
    lost.LoseRelease();
    app.Run("tap SoundCardDeck.buttonSlideRight\nwait 1");
    EXPECT_TRUE(app.Script(R"(
        expect SoundCardDeck.currentIndex == 1
        expect SoundCardDeck.isDocked == false
        expect Deck.card[0].y == 145
    )"));
    // A press on home that lost its release clicks nothing; the next tap opens the pack.
    app.Run("tap SoundCardDeck.buttonHome\nwait 1");
    Finger(app, "PackSelector.buttonStart").LoseRelease();
    app.Run("wait 0.5");
    EXPECT_TRUE(app.Holds("ui.LobbyMode.visible == true"));
    app.Run("tap PackSelector.buttonStart\nwait 1");
    EXPECT_TRUE(app.Holds("ui.PlayerMode.visible == true"));
}

}  // namespace
}  // namespace sc::test
