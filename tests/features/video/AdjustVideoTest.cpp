// SPDX-License-Identifier: Apache-2.0
// The video controller: the path rule, the loading layout and the start of a clip, Stop from each
// state, the end of a clip with and without sing-along, the slider, and the single-clip download
// (progress text, failures and their notice, the full disk, the command issued again).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "features/video/AdjustVideo.h"
#include "features/video/VideoScene.h"

namespace sc {
namespace {

// Drives the video controller in a complete scene with a fake player and a fake storage client, so
// a test decides when a clip is prepared, ends or breaks and what a download reports. Commands go
// in through the controller or the deck, reports through the fakes, and a frame is then run
// wherever the controller has to pick a report up. The deck, popup, label, dots, slider and score
// are shared by all rounds of a looping test, which is why such rounds begin by removing the clip
// or stopping the video.
constexpr int64_t kMB = 1024 * 1024;

class AdjustVideoTest : public testing::Test {
protected:
    AdjustVideoTest() : player(std::make_shared<test::FakeVideoPlayer>()), scene(rig, player) {}

    void PutClip(const std::string& name = test::kClip) {
        // The content is no real video, which is enough because the fake player is told by the
        // test when it is prepared. The temporary stream closes at the end of the statement, so
        // the file is complete before the next step.
        std::ofstream(rig.DataPath(name)) << "clip";
    }
    // Plays the deck's card until the player has been told to play.
    void PlayToPlaying() {
        scene.video->Play(test::kClip);
        // Play only begins the preparing. A routine waits for the player, and the frame after this
        // call lets it run the start steps.
        player->SetPrepared();
        rig.Frames(1);
        // A fatal assertion returns from this helper, not from the test that called it.
        ASSERT_TRUE(player->playing);
    }
    // The notices are told apart by their description, such as "Not enough space." for a full
    // disk.
    std::string Notice() const { return scene.popup->Description->text->GetText(); }

    // The order of these members matters: the scene is built from the rig and the player, and is
    // destroyed before them.
    test::VideoTestRig rig;
    std::shared_ptr<test::FakeVideoPlayer> player;
    test::VideoScene scene;
};

TEST_F(AdjustVideoTest, AClipIsTheBareFileNameInTheDataFolderWhateverFoldersTheCallerPuts) {
    const std::string expected = rig.DataPath(test::kClip);
    for (const char* url : {"p1video_01.mp4", "videos/p1video_01.mp4", "a/b/p1video_01.mp4",
                            "a\\b\\p1video_01.mp4"}) {
        SCOPED_TRACE(url);
        // Takes away the clip the previous round wrote, which would make the first check see a
        // file. In the first round there is none, and remove then just returns false.
        std::filesystem::remove(expected);
        EXPECT_FALSE(scene.video->IsExist(url));
        PutClip();
        EXPECT_TRUE(scene.video->IsExist(url));
        EXPECT_EQ(scene.video->LocalPathFor(url), expected);
        scene.video->Play(url);
        EXPECT_EQ(player->url, expected);
    }
    // The name ends like a clip's and the path exists, so existence alone must not be enough.
    std::filesystem::create_directory(rig.DataPath("folder.mp4"));
    EXPECT_FALSE(scene.video->IsExist("folder.mp4")) << "a folder is not a clip";
}

TEST_F(AdjustVideoTest, PlayShowsLoadingUntilThePlayerIsPreparedThenFadesTheClipIn) {
    EXPECT_FLOAT_EQ(scene.MovieAlpha(), 0) << "hidden from the first frame";
    scene.video->Play(test::kClip);
    EXPECT_EQ(scene.Label(), "Loading ...");
    EXPECT_EQ(scene.LoadingOrder(), 10);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(player->seeks.empty());
    EXPECT_DOUBLE_EQ(player->seeks.back(), 10.0) << "beginTime";
    EXPECT_EQ(player->prepareCalls, 1);
    EXPECT_TRUE(scene.manager->videoLocal->ActiveSelf());
    EXPECT_FALSE(scene.manager->videoYoutube->ActiveSelf());
    EXPECT_TRUE(scene.dots->IsWaving());

    // These frames outlast the fade of the indicator, so it is seen fully shown while the player
    // is still not prepared.
    rig.Frames(30);
    EXPECT_FLOAT_EQ(scene.LoadingAlpha(), 1) << "faded in over 0.2 s";
    EXPECT_EQ(player->playCalls, 0) << "no time-out: it waits as long as it takes";
    EXPECT_EQ(scene.Label(), "Loading ...");
    EXPECT_FALSE(log::HistoryContains("Video should play"));

    player->SetPrepared();
    rig.Frames(1);
    EXPECT_EQ(player->playCalls, 1);
    EXPECT_TRUE(log::HistoryContains("Video should play"));
    EXPECT_EQ(scene.movie->rawImage->texture, player->texture);
    // The fade is caught on its way: after 1 s it is above 0.3 and below 1, and after 2.1 s in all
    // it is complete. The wide bounds leave its curve open.
    rig.Seconds(1);
    EXPECT_GT(scene.MovieAlpha(), 0.3f);
    EXPECT_LT(scene.MovieAlpha(), 1);
    rig.Seconds(1.1);
    EXPECT_FLOAT_EQ(scene.MovieAlpha(), 1);
    EXPECT_FLOAT_EQ(scene.LoadingAlpha(), 1) << "the clip covers the indicator, which stays";
    EXPECT_EQ(scene.video->StartSteps(), 1);
}

TEST_F(AdjustVideoTest, EachPlayWaitingForThePlayerRunsTheStartStepsOnce) {
    scene.video->Play(test::kClip);
    rig.Frames(2);
    // This call does not replace the routine still waiting from the first one. Both wait for the
    // same player and both start once it is prepared, which gives counts of 2, while the url is
    // the one set last.
    scene.video->Play("other.mp4");
    rig.Frames(2);
    EXPECT_EQ(player->playCalls, 0);
    player->SetPrepared();
    rig.Frames(1);
    EXPECT_EQ(scene.video->StartSteps(), 2);
    EXPECT_EQ(player->playCalls, 2);
    EXPECT_EQ(log::HistoryCount("Video should play"), 2u);
    EXPECT_EQ(player->url, rig.DataPath("other.mp4"));
    // The player stays prepared during these frames, so a routine that went on looping would start
    // the clip again and raise the count.
    rig.Frames(5);
    EXPECT_EQ(scene.video->StartSteps(), 2) << "each routine ended after its start";
}

TEST_F(AdjustVideoTest, StopHidesTheClipAndTheIndicatorFromEveryState) {
    enum class State { Hidden, Loading, Playing, Paused };
    for (State state : {State::Hidden, State::Loading, State::Playing, State::Paused}) {
        SCOPED_TRACE(static_cast<int>(state));
        // Stops the fake directly, past the controller. The count in stops is read later, so this
        // call is not part of the one stop expected below.
        player->Stop();
        if (state != State::Hidden) scene.video->Play(test::kClip);
        if (state == State::Playing || state == State::Paused) {
            player->SetPrepared();
            // Longer than the clip's fade-in, so Stop has to take a fully visible clip to 0
            // instead of one that is just appearing.
            rig.Seconds(2.5);
        }
        if (state == State::Paused) scene.video->Pause();
        rig.Frames(1);
        const int stops = player->stopCalls;

        scene.video->Stop();
        EXPECT_EQ(player->stopCalls, stops + 1);
        // Play leaves the indicator at order 10 and Stop leaves it at 11, also in the first round,
        // where nothing was played.
        EXPECT_EQ(scene.LoadingOrder(), 11);
        rig.Frames(1);
        EXPECT_FLOAT_EQ(scene.MovieAlpha(), 0) << "at once";
        // Just past the 0.2 s fade of the indicator. A fade-in of the clip that had survived Stop
        // would have raised its alpha again by now.
        rig.Seconds(0.25);
        EXPECT_FLOAT_EQ(scene.LoadingAlpha(), 0) << "over 0.2 s";
        EXPECT_FLOAT_EQ(scene.MovieAlpha(), 0) << "no fade-in left running";

        if (state == State::Loading) {
            // Stop does not cancel a routine still waiting: a prepared player starts it.
            const int plays = player->playCalls;
            player->SetPrepared();
            rig.Frames(1);
            EXPECT_EQ(player->playCalls, plays + 1);
        }
    }
}

TEST_F(AdjustVideoTest, TheEndOfAClipReturnsTheDeckToReadyAndScoresASingAlongFirst) {
    for (bool sing : {false, true}) {
        SCOPED_TRACE(sing);
        PutClip();
        scene.score->score = 0;
        scene.deck->isSing = sing;
        // The pause flag and the play button start in the opposite of the ready state, so the
        // checks below can pass only if the end of the clip changes them.
        scene.deck->isPause = true;
        scene.deck->buttonPlay->button->interactable = false;
        const int guides = scene.handGuide->guidesStarted;
        PlayToPlaying();
        rig.Seconds(2.1);
        // Differs from the 0 expected of a plain clip, so a player that is never stopped does not
        // pass for one without a score.
        int scoreAtStop = -1;
        // Samples the score at the moment the player is stopped, which shows the order of two
        // steps that both happen within Finish.
        player->onStop = [&] { scoreAtStop = scene.score->score; };

        // No frame runs before the next checks, so the handling of the end has to take place
        // inside this call.
        player->Finish();
        // The hook refers to a variable of this round and must be gone before the round ends; the
        // next round stops the player too.
        player->onStop = nullptr;
        EXPECT_TRUE(log::HistoryContains("End Video"));
        EXPECT_FALSE(scene.deck->isPause);
        EXPECT_EQ(scene.handGuide->guidesStarted, guides + 1) << "the upward hint";
        EXPECT_EQ(scene.LoadingOrder(), 11);
        // The deck's ready state: the video stopped, play and sing available again.
        EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);
        EXPECT_TRUE(scene.deck->buttonSing->button->interactable);
        if (sing) {
            EXPECT_GE(scoreAtStop, ScoreManager::kMinScore)
                << "the score effect starts before the ready state";
        } else {
            EXPECT_EQ(scoreAtStop, 0) << "no score effect";
        }
        rig.Frames(1);
        EXPECT_FLOAT_EQ(scene.MovieAlpha(), 0);
        rig.Seconds(6);  // let a score effect finish
    }
}

TEST_F(AdjustVideoTest, TheSliderFollowsPlaybackAndKeepsItsValueWhilePaused) {
    // 450 frames at 30 per second make a clip of 15 s, the slider's maximum and the computed
    // length below.
    player->frameCount = 450;
    player->frameRate = 30;
    PlayToPlaying();
    player->time = 3.0;
    rig.Frames(1);
    EXPECT_FLOAT_EQ(scene.slider->slider->maxValue, 15.0f);
    EXPECT_FLOAT_EQ(scene.slider->slider->value, 3.0f);
    EXPECT_DOUBLE_EQ(scene.video->CalculateLengh(), 15.0);

    scene.video->Pause();
    // The player's time moves on although the clip is paused, so a slider that still followed it
    // would show 4 and not 3. After PlayContinue one frame is enough to catch up.
    player->time = 4.0;
    rig.Frames(3);
    EXPECT_FLOAT_EQ(scene.slider->slider->value, 3.0f);

    scene.video->PlayContinue();
    EXPECT_TRUE(log::HistoryContains("PlayContinue"));
    rig.Frames(1);
    EXPECT_FLOAT_EQ(scene.slider->slider->value, 4.0f);

    scene.video->slider = nullptr;
    player->time = 5.0;
    rig.Frames(1);  // no slider: the step is skipped
}

// --- Single-clip download ---

TEST_F(AdjustVideoTest, DownloadFetchesVideosPlusTheArgumentIntoTheBareFileName) {
    scene.video->DownloadFromCloud("a/b/p1video_01.mp4");
    ASSERT_EQ(rig.storage->Count(), 1u);
    // Comparing the whole list also shows that the storage was asked for once only.
    EXPECT_EQ(rig.bucketsAsked, std::vector<std::string>{test::kRigBucket});
    // The object keeps the folders of the argument behind "videos/", while the destination below
    // drops them and is written as a file URL.
    EXPECT_EQ(rig.storage->Last().objectPath, "videos/a/b/p1video_01.mp4");
    EXPECT_EQ(rig.storage->Last().destination,
              "file://" + rig.dataDir.Path().string() + "/p1video_01.mp4");
    EXPECT_EQ(scene.Label(), "Prepare to download ...");
    EXPECT_FALSE(scene.deck->buttonPlay->button->interactable);
    EXPECT_FALSE(scene.deck->buttonSing->button->interactable);
    EXPECT_EQ(scene.LoadingOrder(), 10);
    rig.Frames(3);
    EXPECT_EQ(scene.Label(), "Prepare to download ...") << "until the first report";
}

TEST_F(AdjustVideoTest, ProgressShowsMegabytesAndAFlooredPercentage) {
    struct Case {
        int64_t transferred, total;
        const char* shown;
    };
    // 1.5 of 10 MB gives 15%. For 999 of 1000 bytes the exact value is 99.9%, which is floored to
    // 99, and both sizes round to 0.00 MB. A total of 0 must give 0% without a division.
    const Case cases[] = {
        {kMB * 3 / 2, 10 * kMB, "1.50/10.00MB (15%)"},
        {999, 1000, "0.00/0.00MB (99%)"},
        {9990 * kMB / 100, 100 * kMB, "99.90/100.00MB (99%)"},
        {0, 0, "0.00/0.00MB (0%)"},  // the size is not known yet
        {10 * kMB, 10 * kMB, "10.00/10.00MB (100%)"},
    };
    scene.video->DownloadFromCloud(test::kClip);
    for (const Case& c : cases) {
        rig.storage->Last().Progress(c.transferred, c.total);
        // The report only hands over the counts; the label is written in the frame, where the text
        // of the last report is seen.
        rig.Frames(1);
        EXPECT_EQ(scene.Label(), c.shown);
    }
}

TEST_F(AdjustVideoTest, AFailureShowsTheNoticeAndTheErrorTextAlsoBeforeAnyProgress) {
    scene.video->DownloadFromCloud(test::kClip);
    // The two texts differ on purpose: the label must take the inner storage error and not the
    // general message around it.
    rig.storage->Last().Fail("One or more errors occurred.",
                             test::StorageErrorOf("Object does not exist"));
    rig.Frames(1);
    EXPECT_EQ(scene.popup->PopCount(), 1);
    EXPECT_EQ(Notice(), "The internet connection was lost.");
    EXPECT_EQ(scene.Label(), "Object does not exist");
    EXPECT_EQ(scene.video->ErrMsg(), "Object does not exist");
    rig.Frames(5);
    EXPECT_EQ(scene.popup->PopCount(), 1) << "nothing more while the label holds the error";

    // Another card's Play changes the label: the notice and the error come back next frame.
    PutClip("p1video_02.mp4");
    // This clip is in the data folder, so Play goes to "Loading ..." and starts no download that
    // would clear the error.
    scene.video->Play("p1video_02.mp4");
    EXPECT_EQ(scene.Label(), "Loading ...");
    rig.Frames(1);
    EXPECT_EQ(scene.popup->PopCount(), 2);
    EXPECT_EQ(scene.Label(), "Object does not exist");

    // A new download clears the error; the old counts show until it reports.
    scene.video->DownloadFromCloud(test::kClip);
    EXPECT_EQ(scene.video->ErrMsg(), "");
    rig.Frames(1);
    // No progress was reported before the failure either, so the counts kept from the first
    // download are both 0.
    EXPECT_EQ(scene.Label(), "0.00/0.00MB (0%)");
    EXPECT_EQ(scene.popup->PopCount(), 2);
}

// After the notice, the panel says what went wrong without waiting dots, and the child can go on:
// a tap on the panel, or on play, downloads the clip again, and the clip starts once stored.
TEST_F(AdjustVideoTest, AFailedDownloadStopsTheDotsAndATapOnThePanelOrPlayTriesAgain) {
    for (const char* retryBy : {"panel", "play"}) {
        SCOPED_TRACE(retryBy);
        // The download of the first round left the clip stored; with it in place the second round
        // would play at once and fetch nothing.
        std::filesystem::remove(rig.DataPath(test::kClip));
        scene.deck->isSing = false;
        scene.deck->OnClickPlay();
        // Read after the first click, so it already includes that download, and a retry must add
        // exactly one.
        const size_t downloads = rig.storage->Count();
        EXPECT_TRUE(scene.dots->IsWaving());
        EXPECT_FALSE(scene.video->IsFailed());
        scene.video->OnClickRetry();  // nothing to try again yet
        EXPECT_EQ(rig.storage->Count(), downloads);
        rig.storage->Last().Fail("aggregate", test::StorageErrorOf("Connection reset"));
        rig.Frames(1);
        EXPECT_EQ(scene.Label(), "Connection reset");
        EXPECT_EQ(Notice(), "The internet connection was lost.");
        EXPECT_FALSE(scene.dots->IsWaving());
        EXPECT_FALSE(scene.dots->dots[0]->ActiveSelf());
        EXPECT_TRUE(scene.video->IsFailed());
        EXPECT_FALSE(scene.video->IsLoading());
        EXPECT_TRUE(scene.loading->canvasGroup->blocksRaycasts) << "the panel takes a tap";
        // Time for a fade-out to show: unlike after Stop, the indicator has to stay, since it
        // holds the error and takes the tap.
        rig.Frames(20);
        EXPECT_FLOAT_EQ(scene.LoadingAlpha(), 1) << "the panel and its error stay";
        EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);
        EXPECT_TRUE(scene.deck->buttonSing->button->interactable);

        if (std::string(retryBy) == "panel") {
            scene.video->OnClickRetry();
        } else {
            scene.deck->OnClickPlay();
        }
        EXPECT_EQ(rig.storage->Count(), downloads + 1);
        EXPECT_EQ(scene.Label(), "Prepare to download ...");
        EXPECT_TRUE(scene.dots->IsWaving());
        EXPECT_TRUE(scene.dots->dots[0]->ActiveSelf());
        EXPECT_FALSE(scene.video->IsFailed());
        EXPECT_FALSE(scene.loading->canvasGroup->blocksRaycasts);
        EXPECT_FALSE(scene.deck->buttonPlay->button->interactable);
        rig.storage->Last().Progress(kMB, kMB);
        rig.storage->Last().Succeed();
        rig.Frames(1);
        EXPECT_EQ(player->url, rig.DataPath(test::kClip)) << "the stored clip starts";
        // Ends the clip that is still being prepared, so the next round clicks play on a stopped
        // video.
        scene.video->Stop();
    }
}

TEST_F(AdjustVideoTest, TheErrorTextComesFromTheStorageErrorTheAggregateOrTheCancellation) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*fail)(test::FakeDownload&);
        const char* shown;  // "" : no notice, the progress text stays
    };
    const Case cases[] = {
        {"storage error",
         [](test::FakeDownload& d) { d.Fail("aggregate", test::StorageErrorOf("Unauthorized")); },
         "Unauthorized"},
        {"other inner error",
         [](test::FakeDownload& d) {
             // An inner error not built by StorageErrorOf. Its text "inner" must not be shown; the
             // aggregate's message is used instead.
             StorageInnerError io;
             io.message = "inner";
             d.Fail("Could not resolve host", io);
         },
         "Could not resolve host"},
        {"no inner error", [](test::FakeDownload& d) { d.Fail("Connection refused"); },
         "Connection refused"},
        {"cancelled", [](test::FakeDownload& d) { d.Cancel(); }, "Download error."},
        {"cancelled with error",
         [](test::FakeDownload& d) {
             // An aggregate without inner errors, so its own message is shown. A cancellation that
             // carries no error falls back to "Download error." in the row above.
             d.Cancel(StorageAggregateError{"Timed out", {}});
         },
         "Timed out"},
        {"failed without error", [](test::FakeDownload& d) { d.FailBare(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int pops = scene.popup->PopCount();
        scene.video->DownloadFromCloud(test::kClip);
        // Gives the label a text to keep: after a bare failure it must still read 1 of 4 MB, 25%.
        rig.storage->Last().Progress(kMB, 4 * kMB);
        rig.Frames(1);
        c.fail(rig.storage->Last());
        rig.Frames(1);
        // Tests the first character, so an empty string picks the branch without a notice.
        if (*c.shown) {
            EXPECT_EQ(scene.Label(), c.shown);
            EXPECT_EQ(scene.popup->PopCount(), pops + 1);
        } else {
            EXPECT_EQ(scene.Label(), "1.00/4.00MB (25%)");
            EXPECT_EQ(scene.popup->PopCount(), pops);
        }
    }
}

TEST_F(AdjustVideoTest, AFullDiskShowsTheStorageNoticeWithTheErrorText) {
    scene.video->DownloadFromCloud(test::kClip);
    rig.storage->Last().Progress(kMB, 4 * kMB);
    rig.storage->Last().Fail("aggregate",
                             test::StorageErrorOf("No space left on device", /*noSpace=*/true));
    rig.Frames(1);
    EXPECT_EQ(scene.popup->PopCount(), 1);
    EXPECT_EQ(Notice(), "Not enough space.");
    EXPECT_EQ(scene.Label(), "No space left on device");

    // The next failure is a network one again.
    scene.video->DownloadFromCloud(test::kClip);
    // This error has no such mark. The notice goes back to the network one, so the full disk is
    // not remembered past its own download.
    rig.storage->Last().Fail("aggregate", test::StorageErrorOf("Connection lost"));
    rig.Frames(1);
    EXPECT_EQ(Notice(), "The internet connection was lost.");
}

TEST_F(AdjustVideoTest, AStoredClipStartsThroughTheCommandThatAskedForIt) {
    for (bool sing : {false, true}) {
        SCOPED_TRACE(sing);
        std::filesystem::remove(rig.DataPath(test::kClip));
        scene.video->Stop();  // the last round's clip is still being prepared
        const int prepares = player->prepareCalls;
        scene.deck->isSing = sing;
        if (sing) {
            scene.deck->OnClickSing();
        } else {
            scene.deck->OnClickPlay();
        }
        // The storage counts over both rounds: one download after play, two after sing.
        ASSERT_EQ(rig.storage->Count(), sing ? 2u : 1u) << "a missing clip is downloaded";
        EXPECT_EQ(player->prepareCalls, prepares);

        rig.storage->Last().Progress(2 * kMB, 2 * kMB);
        rig.storage->Last().Succeed();
        EXPECT_TRUE(log::HistoryContains("File downloaded."));
        // Succeed sets this flag at once, but the command is issued again only in the next frame,
        // which also clears the flag.
        EXPECT_TRUE(scene.video->isDownloaed);
        rig.Frames(1);
        EXPECT_FALSE(scene.video->isDownloaed);
        EXPECT_FALSE(scene.video->isDownloadStarted);
        EXPECT_EQ(scene.Label(), "")
            << "emptied after the command, also while the clip is prepared";
        EXPECT_EQ(player->url, rig.DataPath(test::kClip));
        EXPECT_EQ(player->prepareCalls, prepares + 1);
        EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(0), sing ? 0.5f : 1.0f)
            << "sing-along plays at half volume";
        EXPECT_EQ(scene.deck->isSing, sing);
        // Neither the finished counts nor the loading text may return to the label while the clip
        // is still being prepared.
        rig.Frames(3);
        EXPECT_EQ(scene.Label(), "");
    }
}

// A download that completes after the child moved on keeps its file and starts nothing: the
// command comes again only for the same card, still docked, in the same mode.
TEST_F(AdjustVideoTest, AStoredClipStartsNothingOnceItsCardHasLeftTheDock) {
    struct Case {
        const char* name;
        std::function<void(test::VideoScene&)> meanwhile;
        bool reissued;
    };
    // Each refused row changes one condition only: docked, the video name, the mode or the side
    // shown.
    const Case cases[] = {
        {"StillDocked", [](test::VideoScene&) {}, true},
        {"Undocked", [](test::VideoScene& s) { s.deck->isDocked = false; }, false},
        {"AnotherCard", [](test::VideoScene& s) { s.deck->list[0].videoName = "p1video_02"; },
         false},
        {"SingInstead", [](test::VideoScene& s) { s.deck->isSing = true; }, false},
        {"FrontShown", [](test::VideoScene& s) { s.deck->list[0].isFront = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.video->Stop();
        std::filesystem::remove(rig.DataPath(test::kClip));
        scene.deck->isDocked = true;
        scene.deck->isSing = false;
        // A fresh card undoes the name or the front side the last case set; the docked flag and
        // the mode are restored above.
        scene.deck->list[0] = ModelSoundCard{};
        scene.deck->list[0].videoName = "p1video_01";
        scene.deck->OnClickPlay();
        // Read after the click, which found no clip and so prepared nothing; a difference later
        // comes from the command issued again.
        const int prepares = player->prepareCalls;
        c.meanwhile(scene);
        rig.storage->Last().Progress(kMB, kMB);
        rig.storage->Last().Succeed();
        rig.Frames(2);
        EXPECT_EQ(player->prepareCalls, c.reissued ? prepares + 1 : prepares);
        EXPECT_TRUE(std::filesystem::exists(rig.DataPath(test::kClip))) << "the file is kept";
        // The flags are cleared in the refused cases too, otherwise a later frame could still act
        // on the finished download.
        EXPECT_FALSE(scene.video->isDownloaed);
        EXPECT_FALSE(scene.video->isDownloadStarted);
        EXPECT_EQ(scene.Label(), "");
    }
    // A clip already starting is not started again by a late completion of the same request.
    scene.video->Stop();
    std::filesystem::remove(rig.DataPath(test::kClip));
    scene.deck->list[0] = ModelSoundCard{};
    scene.deck->list[0].videoName = "p1video_01";
    scene.deck->isDocked = true;
    scene.deck->OnClickPlay();
    rig.storage->Last().Succeed();
    rig.Frames(1);
    const int prepares = player->prepareCalls;
    // Set by hand while the clip from the first completion is being prepared. The request matches
    // card, dock and mode, so only the running start can hold the command back.
    scene.video->isDownloaed = true;  // a second, joined request reports the same file
    rig.Frames(2);
    EXPECT_EQ(player->prepareCalls, prepares);
}

// A clip in the data folder that the player cannot prepare is removed and fetched again once;
// the command that asked starts it when it is stored. A copy that fails too brings the notice
// and the ready state; so does that clip failing again later, now without another fetch.
TEST_F(AdjustVideoTest, AClipThatCannotBePreparedIsFetchedAgainOnceThenTheNoticeShows) {
    PutClip();
    scene.deck->isSing = false;
    scene.deck->OnClickPlay();
    rig.Frames(1);
    ASSERT_EQ(rig.storage->Count(), 0u) << "the clip was there";
    // A non-empty error is how the fake says that the clip cannot be prepared; the next frame
    // reacts to it.
    player->lastError = "damaged";
    rig.Frames(1);
    EXPECT_FALSE(std::filesystem::exists(rig.DataPath(test::kClip)));
    ASSERT_EQ(rig.storage->Count(), 1u) << "fetched again";
    EXPECT_EQ(scene.Label(), "Prepare to download ...");
    EXPECT_FALSE(scene.deck->buttonPlay->button->interactable);
    rig.storage->Last().Succeed("damaged again");
    rig.Frames(2);
    EXPECT_EQ(player->url, rig.DataPath(test::kClip)) << "the command came again";
    // The second copy is given its own error, after the command has started it.
    player->lastError = "damaged";
    rig.Frames(2);
    EXPECT_EQ(rig.storage->Count(), 1u) << "only once";
    EXPECT_EQ(scene.popup->PopCount(), 1);
    // A clip that stays broken brings the same notice as a lost connection.
    EXPECT_EQ(Notice(), "The internet connection was lost.");
    EXPECT_FALSE(scene.video->IsLoading());
    rig.Seconds(0.3);
    EXPECT_FLOAT_EQ(scene.LoadingAlpha(), 0);
    EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);
    // The second damaged copy is removed as well, so the folder never keeps a clip that failed.
    EXPECT_FALSE(std::filesystem::exists(rig.DataPath(test::kClip)));

    // The same clip failing in a sing-along ends the sing-along with the notice.
    PutClip();
    scene.deck->isSing = true;
    scene.deck->OnClickSing();
    player->lastError = "damaged";
    rig.Frames(2);
    // The fetch already spent on this clip counts across modes: a failure in a sing-along does not
    // get a new one.
    EXPECT_EQ(rig.storage->Count(), 1u);
    EXPECT_EQ(scene.popup->PopCount(), 2);
    EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);
    EXPECT_TRUE(scene.deck->buttonSing->button->interactable);

    // A clip that plays is never touched, and earns another fetch should it break later.
    scene.video->Stop();
    PutClip();
    scene.deck->isSing = false;
    scene.deck->OnClickPlay();
    player->SetPrepared();
    rig.Frames(2);
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(std::filesystem::exists(rig.DataPath(test::kClip)));
    scene.video->Stop();
    scene.deck->OnClickPlay();
    player->lastError = "damaged";
    rig.Frames(2);
    // The downloads in this test go 0, 1, 1, 1, 2: the first failure fetches, the next two do not,
    // and the successful start in between gives the clip one more fetch.
    EXPECT_EQ(rig.storage->Count(), 2u);
}

// A pause pressed while the clip is still being prepared holds it at its first picture.
TEST_F(AdjustVideoTest, APauseDuringPreparingHoldsTheClipUntilPlay) {
    PutClip();
    scene.deck->isSing = false;
    scene.deck->OnClickPlay();
    rig.Frames(1);
    scene.deck->OnClickPause();
    player->SetPrepared();
    rig.Frames(2);
    // The start steps run once in spite of the pause; only the playing is held back until the
    // click below.
    EXPECT_EQ(scene.video->StartSteps(), 1);
    EXPECT_FALSE(player->playing);
    EXPECT_TRUE(scene.deck->isPause);
    scene.deck->OnClickPlay();
    EXPECT_TRUE(player->playing);
}

// Leaving the app (the input system's event, as the window host sends it) stops what runs, and
// coming back starts nothing: the child taps play.
TEST_F(AdjustVideoTest, LeavingTheAppPausesTheClipAbandonsASingAlongAndADownloadStartsNothing) {
    const auto leaveAndComeBack = [this](int framesAway) {
        rig.runtime.Input().WentToBackground();
        // The event is taken up in a frame, so InBackground can be checked only after one has run.
        rig.Frames(1);
        ASSERT_TRUE(rig.runtime.InBackground());
        rig.Frames(framesAway);
        rig.runtime.Input().CameToForeground();
        rig.Frames(2);
    };
    // A playing clip pauses as the pause button pauses it, and stays paused until play.
    PutClip();
    scene.deck->isSing = false;
    scene.deck->OnClickPlay();
    player->SetPrepared();
    rig.Frames(1);
    ASSERT_TRUE(player->playing);
    leaveAndComeBack(30);
    EXPECT_FALSE(player->playing);
    EXPECT_TRUE(scene.deck->isPause);
    // The play button is offered in place of the pause button, just as after a pause by hand.
    EXPECT_TRUE(scene.deck->buttonPlay->ActiveSelf());
    EXPECT_FALSE(scene.deck->buttonPause->ActiveSelf());
    scene.deck->OnClickPlay();
    EXPECT_TRUE(player->playing) << "play resumes it";

    // A clip still being prepared holds at its first picture.
    scene.video->Stop();
    // The fake was prepared for the clip before. Without this reset the new clip could start
    // before the app is left.
    player->prepared = false;
    scene.deck->isPause = false;
    scene.deck->OnClickPlay();
    rig.Frames(1);
    rig.runtime.Input().WentToBackground();
    rig.Frames(1);
    // The player becomes ready while the app is away, so the start steps run there and must not
    // leave the clip playing.
    player->SetPrepared();
    rig.Frames(2);
    rig.runtime.Input().CameToForeground();
    rig.Frames(2);
    // One start for the first clip and one for this one; resuming the first by play added none.
    EXPECT_EQ(scene.video->StartSteps(), 2);
    EXPECT_FALSE(player->playing);
    EXPECT_TRUE(scene.deck->isPause);

    // A sing-along is abandoned: the clip stops, no score comes, the deck is ready again.
    scene.video->Stop();
    scene.deck->isPause = false;
    scene.deck->OnClickSing();
    player->SetPrepared();
    rig.Frames(1);
    ASSERT_TRUE(player->playing);
    // Ten times as long as the first absence, to give a score effect that was wrongly started time
    // to change the score.
    leaveAndComeBack(300);
    EXPECT_FALSE(player->playing);
    EXPECT_FALSE(scene.video->IsLoading());
    EXPECT_EQ(scene.score->score, 0) << "no score effect";
    EXPECT_TRUE(scene.deck->buttonSing->button->interactable);
    EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);

    // A download goes on while away, and its clip waits for the next play.
    std::filesystem::remove(rig.DataPath(test::kClip));
    scene.deck->isSing = false;
    scene.deck->OnClickPlay();
    ASSERT_TRUE(scene.video->IsLoading());
    // The missing clip was only requested so far, so any later rise would mean that the stored
    // file was started by itself.
    const int prepares = player->prepareCalls;
    rig.runtime.Input().WentToBackground();
    rig.Frames(1);
    EXPECT_FALSE(scene.video->IsLoading()) << "the deck is ready, not waiting";
    EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);
    rig.storage->Last().Progress(2 * kMB, 2 * kMB);
    rig.storage->Last().Succeed();
    rig.Frames(2);
    rig.runtime.Input().CameToForeground();
    rig.Frames(2);
    EXPECT_EQ(player->prepareCalls, prepares) << "nothing started";
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(scene.Label(), "");
}

// Reports from the storage client's threads.
class AdjustVideoHandOverTest : public AdjustVideoTest {};

TEST_F(AdjustVideoHandOverTest, ReportsFromAWorkerReachTheLabelAndTheDeckOnTheMainThread) {
    scene.deck->isSing = false;
    scene.deck->OnClickPlay();
    ASSERT_EQ(rig.storage->Count(), 1u);
    // Taken on the main thread before the worker starts, so the worker never looks into the list
    // of downloads itself.
    test::FakeDownload& d = rig.storage->Last();
    std::thread worker([&d] {
        // Steps of a twentieth of a megabyte: the first report is about 0.05 MB and the 200th is
        // the full 10 MB.
        for (int64_t i = 1; i <= 200; ++i) d.Progress(i * kMB / 20, 10 * kMB);
        d.Succeed();
    });
    // These frames run beside the worker, so how far it has come is open. The label may still be
    // the opening text, show some count out of 10.00MB, or be empty after the command came again.
    for (int f = 0; f < 20; ++f) {
        rig.Frames(1);
        const std::string label = scene.Label();
        EXPECT_TRUE(label.empty() || label == "Prepare to download ..." ||
                    label.find("/10.00MB (") != std::string::npos)
            << label;
    }
    // After the join the success has surely been reported, so one more frame is enough for a fixed
    // result. A thread still joinable when destroyed would end the program.
    worker.join();
    rig.Frames(1);
    EXPECT_EQ(player->url, rig.DataPath(test::kClip));
    EXPECT_EQ(scene.Label(), "");
}

TEST_F(AdjustVideoHandOverTest, AFailureFromAWorkerShowsTheNotice) {
    scene.video->DownloadFromCloud(test::kClip);
    test::FakeDownload& d = rig.storage->Last();
    std::thread worker([&d] { d.Fail("aggregate", test::StorageErrorOf("Connection reset")); });
    // The worker is finished before the frame runs, so the failure has to be kept until the main
    // thread picks it up.
    worker.join();
    rig.Frames(1);
    EXPECT_EQ(scene.Label(), "Connection reset");
    EXPECT_EQ(scene.popup->PopCount(), 1);
}

TEST_F(AdjustVideoHandOverTest, AReportAfterTheControllerIsGoneIsDropped) {
    scene.video->DownloadFromCloud(test::kClip);
    test::FakeDownload& d = rig.storage->Last();
    scene.video->GetNode().Destroy();
    // Lets the destruction take effect before the first report is sent.
    rig.Frames(1);
    std::thread worker([&d] {
        d.Progress(1, 2);
        d.Succeed();
    });
    worker.join();
    rig.Frames(1);
    // The file is written on the storage side and needs no controller, whereas the log line
    // checked next would come from the controller.
    EXPECT_TRUE(std::filesystem::exists(rig.DataPath(test::kClip)));
    EXPECT_FALSE(log::HistoryContains("File downloaded."));
}

}  // namespace
}  // namespace sc
