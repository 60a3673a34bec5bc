// SPDX-License-Identifier: Apache-2.0
// The deck's play, pause, sing and flip commands on the headless app: real scenes, the FFmpeg
// player on the demo clips, the virtual clock, and the demo bucket as a file:// folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "base/Log.h"
#include "engine/scene/Runtime.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCardDeck.h"
#include "features/video/AdjustVideo.h"
#include "ports/VideoPlayer.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

// Drives a docked card through play, pause, sing and flip and checks the buttons, the clip's
// position and volume, the sounds and the stored score. Most tests install a clip, open a pack,
// snap to a card and dock it, in that order, then tap through script lines; some call the deck's
// methods directly to get past a disabled button or to time a command exactly. The download test
// stands apart: it builds its own app per round and waits in real time, because the transfer does
// not follow the app's clock.
constexpr const char* kFirstClip = "pack1_video_01.mp4";

class DeckCommands : public ::testing::Test {
protected:
    // The log history is shared by the process, so lines left by an earlier test could satisfy a
    // wait for "End Video" at once. The app member is constructed before this body runs, so its
    // start-up lines are dropped too.
    DeckCommands() { log::ClearHistory(); }

    SoundCardDeck& Deck() { return Find<SoundCardDeck>(app); }
    IVideoPlayer& Player() { return *Deck().adjustVideo->videoPlayer; }
    double Now() { return app.Rt().Time(); }

    // Opens the first pack, snaps the deck to card `card` and docks it.
    void OpenAndDock(int card = 0) {
        // The order matters: the deck must be open to be snapped, and a card must be centred
        // before it can be pulled into the dock.
        OpenDeck(app);
        SnapTo(card);
        DockCard(app, card);
    }
    void SnapTo(int card) {
        // One tap moves the row by one card, so card 4 takes four taps. The wait lets a snap
        // finish before the next tap arrives.
        for (int i = 0; i < card; ++i) app.Run("tap SoundCardDeck.buttonSlideRight\nwait 0.6");
        ASSERT_TRUE(app.Holds("SoundCardDeck.currentIndex == " + std::to_string(card)));
    }
    // Plays the docked card's clip and waits until it is on screen.
    void PlayAndWaitForPicture(const std::string& button = "SoundCardDeck.buttonPlay") {
        // The tap alone does not mean the picture is there, so times measured after this call
        // start from a clip that is really playing. The sing test passes its own button.
        app.Run("tap " + button + "\nwait-until AdjustVideo.isPlaying == true 2");
    }

    HeadlessApp app;
};

TEST_F(DeckCommands, PlayPausePlayResumesWhereThePauseLeftOff) {
    app.InstallClip(kFirstClip);
    OpenAndDock();
    PlayAndWaitForPicture();
    app.Run(R"(
        expect SoundCardDeck.buttonPause.active == true
        expect SoundCardDeck.buttonPlay.active == false
        expect SoundCardDeck.buttonSing.interactable == false
        wait 1.5
        tap SoundCardDeck.buttonPause
        expect SoundCardDeck.isPause == true
        expect SoundCardDeck.buttonPlay.active == true
        expect SoundCardDeck.buttonPause.active == false
        expect SoundCardDeck.buttonPlay.interactable == true
        expect SoundCardDeck.buttonSing.interactable == true
    )");
    const double pausedAt = Player().Time();
    // The pause has to fall well into the clip, or the checks after resuming could not tell a
    // resume from a restart.
    EXPECT_GT(pausedAt, 1.2);
    app.Seconds(1);
    EXPECT_DOUBLE_EQ(Player().Time(), pausedAt) << "a paused clip does not move";

    app.Run(R"(
        tap SoundCardDeck.buttonPlay
        expect SoundCardDeck.isPause == false
        expect SoundCardDeck.buttonPause.active == true
        expect log ~ "PlayContinue"
        wait 0.5
    )");
    // Resumed, not restarted: one start of the clip, and time goes on from the pause.
    EXPECT_EQ(app.Number("AdjustVideo.startSteps"), 1);
    // With a pause at 1.5, the clip must now stand between 1.8 and 2.2. A restart would read about
    // 0.5, and a clip that had kept running through the paused second would read above 2.5.
    EXPECT_GT(Player().Time(), pausedAt + 0.3);
    EXPECT_LT(Player().Time(), pausedAt + 0.7);
    EXPECT_FLOAT_EQ(Player().GetDirectAudioVolume(0), 1.0f);
}

TEST_F(DeckCommands, SingAfterAPauseRestartsTheClipAsASingAlongAtHalfVolume) {
    app.InstallClip(kFirstClip);
    OpenAndDock();
    PlayAndWaitForPicture();
    app.Run("wait 1.5\ntap SoundCardDeck.buttonPause");
    const double pausedAt = Player().Time();

    app.Run(R"(
        tap SoundCardDeck.buttonSing
        expect SoundCardDeck.isSing == true
        wait-until AdjustVideo.startSteps == 2 2
    )");
    // The wait above stops as soon as the second start is counted, so a restarted clip is still
    // near zero, while a resumed one would stand near the pause position.
    EXPECT_LT(Player().Time(), 0.1) << "sing starts the clip anew";
    EXPECT_FLOAT_EQ(Player().GetDirectAudioVolume(0), 0.5f);
    app.Run(R"(
        expect AdjustVideo.isPlaying == true
        expect SoundCardDeck.buttonPlay.active == true
        expect SoundCardDeck.buttonPlay.interactable == false
        expect SoundCardDeck.buttonPause.active == false
        expect MicManager.alpha > 0
        wait 2.1
        expect SoundCardDeck.visualizer.alpha > 0.99
    )");
    EXPECT_GT(Player().Time(), 1.5) << "and keeps playing it";
    // About 2.1 seconds have passed since the restart. With a pause at 1.5 the limit is 2.5, which
    // a restarted clip meets; one resumed from the pause would be near 3.6.
    EXPECT_LT(Player().Time(), pausedAt + 1);
}

TEST_F(DeckCommands, PauseOnTheFrontDoesNothing) {
    OpenDeck(app);
    // The flip comes before docking, so the card enters the dock showing its front, where sing is
    // unavailable.
    app.Run("tap SoundCardDeck.buttonFlip\nwait 0.7");
    DockCard(app, 0);
    ASSERT_TRUE(app.Holds("SoundCardDeck.list[0].isFront == true"));
    ASSERT_TRUE(app.Holds("SoundCardDeck.buttonSing.interactable == false"));

    // The pause button is not active on the front, so the method is called directly to test its
    // own guard rather than the button's.
    Deck().OnClickPause();
    app.Frames(1);
    app.Run(R"(
        expect SoundCardDeck.isPause == false
        expect SoundCardDeck.buttonPlay.active == true
        expect SoundCardDeck.buttonPause.active == false
        expect SoundCardDeck.buttonSing.interactable == false
    )");
    // Resuming a paused clip logs this line, so its absence shows that the call was not taken as a
    // pause or resume.
    EXPECT_FALSE(log::HistoryContains("PlayContinue"));
}

TEST_F(DeckCommands, PlayOnTheFrontShowsTheWordAndPlaysItsSoundWithoutAClip) {
    // Pack 2 has no prefix, so its fifth card's word sound is Word_05.
    app.Run("tap PackSelector.buttonSlideRight\nwait 0.8");
    ASSERT_TRUE(app.Holds("PackSelector.currentPack.model.preFix == \"\""));
    OpenDeck(app);
    SnapTo(4);
    app.Run("tap SoundCardDeck.buttonFlip\nwait 0.7");
    ASSERT_TRUE(app.Holds("Deck.card[4].image.sprite == \"lumo_card_5\""));
    DockCard(app, 4);
    // The expected word is read from the card's model, so the check does not depend on the
    // catalogue's text.
    const std::string word = std::get<std::string>(app.Read("SoundCardDeck.list[4].word"));
    ASSERT_FALSE(word.empty());
    // Set by hand so that the check below proves play clears a leftover sing-along state, not
    // merely that it was never set.
    Deck().isSing = true;

    app.Run("tap SoundCardDeck.buttonPlay");
    app.Run(R"(
        expect AudioManager.lastEffect == "Word_05"
        expect SoundCardDeck.wordText.alpha == 1
        expect SoundCardDeck.isSing == false
        expect SoundCardDeck.buttonPause.active == false
    )");
    EXPECT_TRUE(app.Holds("SoundCardDeck.wordText.text == \"" + word + "\""));
    // The punch swells the label and lets it settle back within its second.
    double largest = 0;
    // The scale is sampled frame by frame because the swelling is brief; the largest distance from
    // 1 is kept, whichever direction it goes.
    for (int i = 0; i < 30; ++i) {
        app.Frames(1);
        largest = std::max(largest, std::abs(app.Number("SoundCardDeck.wordText.scale") - 1));
    }
    EXPECT_GT(largest, 0.1);
    app.Seconds(0.6);
    EXPECT_NEAR(app.Number("SoundCardDeck.wordText.scale"), 1, 0.01);
    // The front plays the word's sound alone: the clip must be neither started nor requested.
    EXPECT_EQ(app.Number("AdjustVideo.startSteps"), 0);
    EXPECT_FALSE(app.Holds("AdjustVideo.isDownloadStarted == true"));
    EXPECT_FALSE(app.Holds("file.video_05.mp4 == true")) << "the front never fetches the clip";
}

TEST_F(DeckCommands, FlipTurnsTheImageEdgeOnSwapsItsSideAndTurnsBack) {
    OpenDeck(app);
    const std::string image = "Deck.card[0].image";
    ASSERT_TRUE(app.Holds(image + ".sprite == \"pack1_1_back\""));
    const double effects = app.Number("AudioManager.effectCount");

    const double start = Now();
    // Called directly so that the timing starts at the command itself, without the frames a tap
    // takes up.
    Deck().OnClickFlip();
    EXPECT_TRUE(app.Holds("AudioManager.lastEffect == \"flip\""));
    EXPECT_EQ(app.Number("AudioManager.effectCount"), effects + 1);
    EXPECT_TRUE(app.Holds("SoundCardDeck.buttonFlip.interactable == false"));

    double largest = 0;
    // A negative value means the front image has not been seen yet, so the loop records just the
    // first frame that shows it, and a swap that never happens fails the time check below.
    double swappedAt = -1;
    double swappedAngle = 0;
    // The button becoming usable again marks the end of the flip. The two-second limit makes a
    // flip that never finishes fail the checks instead of looping forever.
    while (!app.Holds("SoundCardDeck.buttonFlip.interactable == true") && Now() - start < 2) {
        app.Frames(1);
        const double angle = app.Number(image + ".rotationY");
        largest = std::max(largest, angle);
        if (swappedAt < 0 && app.Holds(image + ".sprite == \"pack1_1\"")) {
            swappedAt = Now() - start;
            swappedAngle = angle;
        }
    }
    const double available = Now() - start;
    EXPECT_NEAR(largest, 89, 0.5);
    EXPECT_LE(largest, 89.01);
    // The swap near 0.3 and the button's return near 0.6 split the flip into equal halves: out to
    // 89 degrees, then back to 0. The tolerances allow for values being seen once per frame.
    EXPECT_NEAR(swappedAt, 0.3, 0.02);
    EXPECT_GT(swappedAngle, 80) << "the side changes while the card is edge-on";
    EXPECT_NEAR(available, 0.6, 0.04);
    EXPECT_NEAR(app.Number(image + ".rotationY"), 0, 0.01);
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[0].isFront == true"));

    // A second flip must bring back the starting image and side, which shows that the turn leaves
    // nothing behind.
    app.Run("tap SoundCardDeck.buttonFlip\nwait 0.7");
    EXPECT_TRUE(app.Holds(image + ".sprite == \"pack1_1_back\""));
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[0].isFront == false"));
    EXPECT_NEAR(app.Number(image + ".rotationY"), 0, 0.01);
}

TEST_F(DeckCommands, TheEndOfANormalClipLeavesTheCardDockedAndReadyWithoutAScore) {
    app.InstallClip(kFirstClip);
    OpenAndDock();
    PlayAndWaitForPicture();
    app.Run(R"(
        wait 1
        tap SoundCardDeck.buttonPause
        tap SoundCardDeck.buttonPlay
        wait-until log ~ "End Video" 5
        wait 0.5
        expect SoundCardDeck.isDocked == true
        expect SoundCardDeck.isPause == false
        expect SoundCardDeck.isSing == false
        expect SoundCardDeck.buttonPlay.active == true
        expect SoundCardDeck.buttonPlay.interactable == true
        expect SoundCardDeck.buttonSing.active == true
        expect SoundCardDeck.buttonSing.interactable == true
        expect SoundCardDeck.buttonPause.active == false
        expect ScoreManager.interactable == false
        expect ScoreManager.alpha == 0
        expect prefs.0_0_score == 0
    )");
    // The clip was paused and resumed on the way, and that must not produce a second end event.
    EXPECT_EQ(log::HistoryCount("End Video"), 1u);
}

TEST_F(DeckCommands, TheEndOfASingAlongShowsAScoreStoresTheBestAndHandsBack) {
    // Clip names count from 1 and card indexes from 0, so card index 1 plays video_02.
    app.InstallClip("pack1_video_02.mp4");
    OpenAndDock(1);
    PlayAndWaitForPicture("SoundCardDeck.buttonSing");
    app.Run(R"(
        wait-until log ~ "End Video" 5
        expect ScoreManager.interactable == true
        expect ScoreManager.blocksRaycasts == true
        expect ScoreManager.score >= 70
        expect ScoreManager.score <= 100
    )");
    // The score is not known beforehand, just its range of 70 to 100, so the value on the overlay
    // becomes the reference for the stored score and the card's label.
    const int score = static_cast<int>(app.Number("ScoreManager.score"));
    // The key holds the zero-based pack and card indexes. The first card's entry is read as well,
    // to show that the score did not land on a neighbour.
    EXPECT_EQ(app.Number("prefs.0_1_score"), score);
    EXPECT_EQ(app.Number("prefs.0_0_score"), 0);

    // After the overlay has faded out: sing-along is over and the card shows its best score.
    app.Run(R"(
        wait 4.8
        expect ScoreManager.interactable == false
        expect SoundCardDeck.isDocked == true
        expect SoundCardDeck.buttonSing.interactable == true
        expect SoundCardDeck.buttonPlay.interactable == true
        expect MicManager.interactable == false
        expect StarContainer.blocksRaycasts == false
    )");
    EXPECT_TRUE(app.Holds("Deck.card[1].scoreLabel.text == \"" + std::to_string(score) + "\""));
    EXPECT_TRUE(app.Holds("Deck.card[1].scoreLabel.alpha == 1"));
}

// Each command, with the current index just past the list, far past it and negative.
TEST_F(DeckCommands, EveryCommandIsANoOpWhenTheCurrentIndexIsOutsideTheList) {
    // With the clip in place, play and sing would really start it, so a start count of zero shows
    // that the command was ignored, not that the file was absent.
    app.InstallClip(kFirstClip);
    OpenAndDock();
    SoundCardDeck& deck = Deck();
    const int count = static_cast<int>(deck.list.size());
    ASSERT_GT(count, 0);
    // The methods are called through member pointers, bypassing the buttons, so what is tested is
    // the bounds check of the commands themselves.
    const std::pair<const char*, void (SoundCardDeck::*)()> commands[] = {
        {"play", &SoundCardDeck::OnClickPlay},
        {"pause", &SoundCardDeck::OnClickPause},
        {"sing", &SoundCardDeck::OnClickSing},
        {"flip", &SoundCardDeck::OnClickFlip},
    };
    const std::string unchanged = R"(
        expect SoundCardDeck.isSing == false
        expect SoundCardDeck.isPause == false
        expect SoundCardDeck.buttonPlay.active == true
        expect SoundCardDeck.buttonPlay.interactable == true
        expect SoundCardDeck.buttonSing.interactable == true
        expect SoundCardDeck.buttonPause.active == false
        expect Deck.card[0].image.rotationY == 0
        expect AdjustVideo.startSteps == 0
        expect AdjustVideo.isDownloadStarted == false
        expect AdjustVideo.progressText.text == ""
    )";
    // Taken after docking, so that sounds from opening and docking do not count; a flip or a word
    // sound from a command would raise it.
    const double effects = app.Number("AudioManager.effectCount");
    for (const int index : {count, count + 3, -1}) {
        for (const auto& [name, command] : commands) {
            SCOPED_TRACE(std::string(name) + " at index " + std::to_string(index));
            // Set again before each call, so a command starts from the bad index whatever the
            // previous round did.
            deck.currentIndex = index;
            (deck.*command)();
            // A few frames give delayed effects, such as a starting rotation or download, time to
            // show before the state is compared.
            app.Frames(3);
            EXPECT_TRUE(app.Script(unchanged));
            EXPECT_EQ(app.Number("AudioManager.effectCount"), effects);
        }
    }
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[0].isFront == false"));
}

// A missing clip is fetched from the bucket and then starts by itself, as the command that asked.
TEST(DeckCommandsDownload, AMissingClipIsDownloadedAndThenPlaysWithoutAnotherTap) {
    struct Case {
        const char* button;
        bool sing;
        float volume;
    };
    for (const Case& c : {Case{"buttonPlay", false, 1.0f}, Case{"buttonSing", true, 0.5f}}) {
        SCOPED_TRACE(c.button);
        // A new app per round gives the second button a missing clip as well, instead of the one
        // the first round fetched. This test has no fixture, so the log history is cleared by
        // hand.
        HeadlessApp fresh;
        log::ClearHistory();
        fresh.Run("tap PackSelector.buttonStart\nwait 0.6");
        DockCard(fresh, 0);
        ASSERT_TRUE(fresh.Holds("file.pack1_video_01.mp4 == false"));
        // Both buttons are disabled while the clip is being fetched, so a second tap cannot issue
        // another command meanwhile.
        fresh.Run("tap SoundCardDeck." + std::string(c.button) + R"(
            expect AdjustVideo.startSteps == 0
            expect SoundCardDeck.buttonPlay.interactable == false
            expect SoundCardDeck.buttonSing.interactable == false
        )");
        // The transfer runs in real time: by now the label shows the request or its progress, or
        // (a fast copy finished during the tap's frames) the clip has arrived and the label is
        // clear.
        const FieldValue label = fresh.Read("AdjustVideo.progressText.text");
        const std::string text = std::get<std::string>(label);
        const bool arrived = fresh.Holds("file.pack1_video_01.mp4 == true");
        EXPECT_TRUE(text == "Prepare to download ..." || text.find("MB (") != std::string::npos ||
                    (arrived && text.empty()))
            << text;
        SoundCardDeck& deck = Find<SoundCardDeck>(fresh);
        // No frame count bounds a real-time transfer: wait in real time for the clip to start.
        ASSERT_TRUE(fresh.FramesUntil("AdjustVideo.isPlaying == true"))
            << deck.adjustVideo->ErrMsg();
        fresh.Run(R"(
            expect file.pack1_video_01.mp4 == true
            expect AdjustVideo.startSteps == 1
            expect AdjustVideo.progressText.text != "Prepare to download ..."
        )");
        EXPECT_EQ(fresh.Holds("SoundCardDeck.isSing == true"), c.sing);
        // The pause button appears for normal play and stays hidden for a sing-along, so together
        // with the volume this shows that the original command survived the download.
        EXPECT_EQ(fresh.Holds("SoundCardDeck.buttonPause.active == true"), !c.sing);
        EXPECT_FLOAT_EQ(deck.adjustVideo->videoPlayer->GetDirectAudioVolume(0), c.volume);
    }
}

}  // namespace
}  // namespace sc::test
