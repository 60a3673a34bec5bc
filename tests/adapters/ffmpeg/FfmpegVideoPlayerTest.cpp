// SPDX-License-Identifier: Apache-2.0
// The video player in deterministic mode (as in headless runs): Update waits for the worker, so
// playback follows the virtual clock exactly and these tests need no waiting of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "adapters/ffmpeg/FakeRenderer.h"
#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "adapters/mixer/Mixer.h"
#include "base/Log.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

class FfmpegVideoPlayerTest : public testing::Test {
protected:
    explicit FfmpegVideoPlayerTest(std::unique_ptr<MixerAudioSystem> audio = nullptr)
        : audio_(std::move(audio)),
          system_(CreateFfmpegVideoSystem(renderer_, audio_.get(), Deterministic())),
          player_(system_->CreatePlayer()) {
        player_->loopPointReached = [this](IVideoPlayer& player) {
            EXPECT_EQ(&player, player_.get());
            ++ends_;
            endFrame_ = frame_;
        };
    }

    static VideoSystemOptions Deterministic() {
        VideoSystemOptions options;
        options.deterministic = true;
        return options;
    }

    // One app frame: the virtual clock moves 1/60 s, and the texture is drawn (as the draw pass
    // does in a window) unless `draw` is false.
    void Step(int frames = 1, bool draw = true) {
        for (int i = 0; i < frames; ++i) {
            system_->Update(frame_ / 60.0);
            if (draw && player_->Texture()) player_->Texture()->PrepareToDraw();
            ++frame_;
        }
    }
    int Luma() const { return renderer_.last ? renderer_.last->firstLuma : -1; }
    int Uploads() const { return renderer_.last ? renderer_.last->uploads : 0; }

    std::unique_ptr<MixerAudioSystem> audio_;
    test::FakeRenderer renderer_;
    std::unique_ptr<IVideoSystem> system_;
    std::shared_ptr<IVideoPlayer> player_;
    int frame_ = 0;
    int ends_ = 0;
    int endFrame_ = -1;
};

TEST_F(FfmpegVideoPlayerTest, PrepareCompletesByTheNextUpdate) {
    player_->SetUrl(test::MediaFixture("counter.mp4"));
    player_->Prepare();
    EXPECT_FALSE(player_->IsPrepared());
    EXPECT_EQ(player_->Texture(), nullptr);
    Step();
    ASSERT_TRUE(player_->IsPrepared()) << player_->LastError();
    ASSERT_NE(player_->Texture(), nullptr);
    EXPECT_EQ(player_->Texture()->Width(), 64);
    EXPECT_EQ(player_->Texture()->Height(), 48);
    EXPECT_EQ(player_->Texture()->Format(), PixelFormat::IYUV);
    EXPECT_EQ(player_->FrameCount(), 90u);
    EXPECT_FLOAT_EQ(player_->FrameRate(), 30.0f);
    EXPECT_EQ(Uploads(), 1);  // the first picture is on the texture before playing
    EXPECT_EQ(Luma(), test::CounterLuma(0));
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_EQ(player_->LastError(), "");
}

struct PlaybackCase {
    const char* file;
    bool prepareFirst;  // else Play prepares
    friend void PrintTo(const PlaybackCase& c, std::ostream* out) {
        *out << c.file << (c.prepareFirst ? ", prepared first" : ", Play prepares");
    }
};

class FfmpegVideoPlaybackTest : public FfmpegVideoPlayerTest,
                                public testing::WithParamInterface<PlaybackCase> {
protected:
    FfmpegVideoPlaybackTest() : FfmpegVideoPlayerTest(CreateAudioSystem(AudioOutputKind::Null)) {}
};

TEST_P(FfmpegVideoPlaybackTest, PlaysEachPictureOnTimeAndEndsAfter180Frames) {
    player_->SetUrl(test::MediaFixture(GetParam().file));
    if (GetParam().prepareFirst) {
        player_->Prepare();
        Step(5);
        ASSERT_TRUE(player_->IsPrepared());
    }
    const int start = frame_;
    player_->Play();
    std::vector<int> shown;
    while (frame_ < start + 240) {
        Step();
        shown.push_back(Luma());
    }
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(endFrame_, start + 180);
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_DOUBLE_EQ(player_->Time(), 3.0);
    // At 60 updates a second each 30 fps picture is shown for two frames, the last one stays.
    for (int k = 0; k < 240; ++k) {
        ASSERT_EQ(shown[static_cast<size_t>(k)], test::CounterLuma(std::min(k / 2, 89)))
            << "frame " << k;
    }
    EXPECT_EQ(Uploads(), 90);
    EXPECT_GE(renderer_.last->uPitch, 32);  // half-width chroma, also for the 4:4:4 clip
    EXPECT_EQ(renderer_.last->firstChroma, 128);
}

INSTANTIATE_TEST_SUITE_P(Clips, FfmpegVideoPlaybackTest,
                         testing::Values(PlaybackCase{"counter.mp4", true},
                                         PlaybackCase{"counter.mp4", false},
                                         PlaybackCase{"counter-sound.mp4", true},
                                         PlaybackCase{"counter-444.mp4", false}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '-');
                             return name + (info.param.prepareFirst ? "Prepared" : "Unprepared");
                         });

TEST_F(FfmpegVideoPlayerTest, PauseKeepsTimeAndPictureUntilPlayResumes) {
    player_->SetUrl(test::MediaFixture("counter.mp4"));
    player_->Play();
    Step(31);  // t = 30/60
    player_->Pause();
    EXPECT_TRUE(player_->IsPaused());
    EXPECT_FALSE(player_->IsPlaying());
    const double pausedAt = player_->Time();
    EXPECT_DOUBLE_EQ(pausedAt, 0.5);
    const int uploads = Uploads();
    Step(30);
    EXPECT_DOUBLE_EQ(player_->Time(), pausedAt);
    EXPECT_EQ(Uploads(), uploads);
    EXPECT_EQ(Luma(), test::CounterLuma(15));

    // Like a first Play, the resuming update shows the time it was paused at, then counts on.
    const int resume = frame_;
    player_->Play();
    EXPECT_FALSE(player_->IsPaused());
    Step(200);
    EXPECT_EQ(ends_, 1);
    EXPECT_EQ(endFrame_, resume + 150);
}

TEST_F(FfmpegVideoPlayerTest, StopReleasesEverythingAndPlayStartsOver) {
    player_->SetUrl(test::MediaFixture("counter.mp4"));
    player_->Play();
    Step(40);
    player_->Stop();
    EXPECT_FALSE(player_->IsPrepared());
    EXPECT_FALSE(player_->IsPlaying());
    EXPECT_DOUBLE_EQ(player_->Time(), 0.0);
    EXPECT_EQ(player_->Texture(), nullptr);
    EXPECT_EQ(player_->FrameCount(), 0u);
    Step(10);
    EXPECT_FALSE(player_->IsPrepared());  // Stop does not prepare again by itself

    player_->Play();
    Step();
    EXPECT_TRUE(player_->IsPlaying());
    EXPECT_EQ(Luma(), test::CounterLuma(0));
    EXPECT_EQ(renderer_.texturesCreated, 2);
}

TEST_F(FfmpegVideoPlayerTest, SetUrlResetsAndTheNextClipTakesOver) {
    player_->SetUrl(test::MediaFixture("counter.mp4"));
    player_->Play();
    Step(20);
    player_->SetUrl(test::MediaFixture("small.mp4"));
    EXPECT_FALSE(player_->IsPrepared());
    EXPECT_DOUBLE_EQ(player_->Time(), 0.0);
    EXPECT_EQ(player_->Texture(), nullptr);
    EXPECT_FALSE(player_->IsPlaying());
    player_->Prepare();
    Step();
    ASSERT_TRUE(player_->IsPrepared());
    EXPECT_EQ(player_->Texture()->Width(), 96);
    EXPECT_EQ(player_->Texture()->Height(), 64);
    EXPECT_EQ(player_->FrameCount(), 50u);
    EXPECT_FLOAT_EQ(player_->FrameRate(), 25.0f);
    const int start = frame_;
    player_->Play();
    Step(150);
    EXPECT_EQ(endFrame_, start + 120);
}

TEST_F(FfmpegVideoPlayerTest, SetTimeSeeksWhenPreparedAndIsIgnoredBefore) {
    player_->SetUrl(test::MediaFixture("counter.mp4"));
    player_->SetTime(2.0);  // not prepared: ignored
    player_->Prepare();
    Step();
    EXPECT_DOUBLE_EQ(player_->Time(), 0.0);
    EXPECT_EQ(Luma(), test::CounterLuma(0));

    player_->SetTime(2.0);  // paused on the picture at 2 s
    EXPECT_DOUBLE_EQ(player_->Time(), 2.0);
    Step();
    EXPECT_EQ(Luma(), test::CounterLuma(60));
    player_->SetTime(0.5);  // backwards, across a key frame
    Step();
    EXPECT_EQ(Luma(), test::CounterLuma(15));

    const int start = frame_;
    player_->Play();
    Step(160);
    EXPECT_EQ(endFrame_, start + 150);

    player_->SetTime(99);  // past the end: clamped, and playing ends at once
    player_->Play();
    Step();
    EXPECT_EQ(ends_, 2);
    EXPECT_DOUBLE_EQ(player_->Time(), 3.0);
}

TEST_F(FfmpegVideoPlayerTest, PlayAfterTheEndStartsFromTheBeginning) {
    player_->SetUrl(test::MediaFixture("small.mp4"));
    player_->Play();
    Step(130);
    ASSERT_EQ(ends_, 1);
    Step(10);
    EXPECT_EQ(ends_, 1);  // raised once
    player_->Play();
    const int start = frame_;
    Step(130);
    EXPECT_EQ(ends_, 2);
    EXPECT_EQ(endFrame_, start + 120);
}

TEST_F(FfmpegVideoPlayerTest, BadFilesNeverPrepareAndLogOneError) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent/clip.mp4", "No such file or directory"},
        {test::MediaFixture("truncated.mp4"), "Invalid data found"},
        {test::MediaFixture("text.mp4"), "Invalid data found"},
        {test::MediaFixture("tone.m4a"), "no video stream"},
    };
    for (const auto& c : cases) {
        log::ClearHistory();
        player_->SetUrl(c.path);
        player_->Play();
        Step(10);
        EXPECT_FALSE(player_->IsPrepared()) << c.path;
        EXPECT_FALSE(player_->IsPlaying()) << c.path;
        EXPECT_EQ(player_->Texture(), nullptr);
        const std::string error = player_->LastError();
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(log::HistoryCount("Cannot play video " + c.path), 1u) << c.path;
    }
    EXPECT_EQ(ends_, 0);
    EXPECT_EQ(renderer_.texturesCreated, 0);

    player_->SetUrl(test::MediaFixture("counter.mp4"));  // a good clip after bad ones
    EXPECT_EQ(player_->LastError(), "");
    player_->Prepare();
    Step();
    EXPECT_TRUE(player_->IsPrepared());
}

TEST_F(FfmpegVideoPlayerTest, ClipCutShortPlaysWhatIsThereAndEndsEachTime) {
    player_->SetUrl(test::MediaFixture("cut.mp4"));
    player_->Play();
    const int start = frame_;
    Step(200);
    ASSERT_EQ(ends_, 1);
    const int firstEnd = endFrame_;
    EXPECT_GT(firstEnd, start + 10);
    EXPECT_LT(firstEnd, start + 180);  // before the length its index announces
    EXPECT_GT(Luma(), test::CounterLuma(5));

    player_->Play();  // again from the start, to the same end
    const int again = frame_;
    Step(200);
    EXPECT_EQ(ends_, 2);
    EXPECT_EQ(endFrame_ - again, firstEnd - start);
}

// Updates far apart (a slow frame, a fast clip) drop several pictures at a time; the picture due
// is still found at once every time, with no wait running into its time limit.
TEST(FfmpegVideoPlayerStepTest, UpdatesThatSkipPicturesShowThePictureDueEachTime) {
    test::FakeRenderer renderer;
    VideoSystemOptions options;
    options.deterministic = true;
    options.waitTimeoutSeconds = 1.0;
    auto system = CreateFfmpegVideoSystem(renderer, nullptr, options);
    auto player = system->CreatePlayer();
    int ends = 0;
    player->loopPointReached = [&](IVideoPlayer&) { ++ends; };
    player->SetUrl(test::MediaFixture("counter.mp4"));
    player->Play();
    log::ClearHistory();
    for (int k = 0; k <= 30 && ends == 0; ++k) {
        system->Update(k * 0.1);  // three pictures a step
        player->Texture()->PrepareToDraw();
        if (ends == 0) {
            ASSERT_EQ(renderer.last->firstLuma, test::CounterLuma(3 * k)) << k;
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(log::HistoryCount("took more than"), 0u);
}

TEST_F(FfmpegVideoPlayerTest, OnlyThePicturesThatAreDrawnAreUploaded) {
    player_->SetUrl(test::MediaFixture("counter.mp4"));
    player_->Play();
    Step(31, false);  // t = 30/60, nothing drawn
    EXPECT_EQ(Uploads(), 0);
    EXPECT_TRUE(player_->Texture()->HasPendingUpload());
    player_->Texture()->PrepareToDraw();  // drawn: the picture due now, once
    EXPECT_EQ(Uploads(), 1);
    EXPECT_EQ(Luma(), test::CounterLuma(15));
    const uint64_t version = player_->Texture()->ContentVersion();
    player_->Texture()->PrepareToDraw();
    EXPECT_EQ(Uploads(), 1);
    EXPECT_EQ(player_->Texture()->ContentVersion(), version);

    Step(30, false);
    player_->Stop();  // the picture still waiting ends up on the texture
    EXPECT_EQ(Uploads(), 2);
    EXPECT_EQ(Luma(), test::CounterLuma(30));
    EXPECT_GT(renderer_.last->ContentVersion(), version);

    // A texture drawn after its player is gone shows its last picture and calls nothing back.
    player_->Play();
    Step(3, false);
    std::shared_ptr<ITexture> kept = player_->Texture();
    player_.reset();
    kept->PrepareToDraw();
    EXPECT_FALSE(kept->HasPendingUpload());
}

TEST_F(FfmpegVideoPlayerTest, TextureFailureIsReportedLikeABadFile) {
    renderer_.failTextures = true;
    const std::string path = test::MediaFixture("counter.mp4");
    player_->SetUrl(path);
    player_->Prepare();
    Step(3);
    EXPECT_FALSE(player_->IsPrepared());
    EXPECT_EQ(player_->LastError(), path + ": no textures today");
}

}  // namespace
}  // namespace sc
