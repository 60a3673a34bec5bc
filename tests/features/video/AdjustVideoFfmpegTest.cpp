// SPDX-License-Identifier: Apache-2.0
// The video controller with the real FFmpeg player on a small clip (3 s at 30 fps), the video
// system updated once a frame as in headless runs: the clip is prepared, shown, followed by the
// slider, and its end returns the deck to the ready state.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "adapters/ffmpeg/FakeRenderer.h"
#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "features/video/VideoScene.h"

namespace sc {
namespace {

TEST(AdjustVideoFfmpegTest, ARealClipPlaysToItsEndAndTheDeckReturnsToReady) {
    // The player outlives nothing it needs: the rig's runtime, which owns the controller and
    // with it the player, goes before the video system and the renderer.
    test::FakeRenderer renderer;
    VideoSystemOptions options;
    options.deterministic = true;
    std::unique_ptr<IVideoSystem> system = CreateFfmpegVideoSystem(renderer, nullptr, options);
    test::VideoTestRig rig;
    std::shared_ptr<IVideoPlayer> player = system->CreatePlayer();
    rig.runtime.preUpdate = [&] { system->Update(rig.runtime.Time()); };
    test::VideoScene scene(rig, player);
    scene.video->beginTime = 0;
    std::filesystem::copy_file(test::MediaFixture("counter.mp4"), rig.DataPath(test::kClip));

    ASSERT_TRUE(scene.video->IsExist(test::kClip));
    scene.video->Play(test::kClip);
    int frames = 0;
    while (!log::HistoryContains("Video should play") && frames < 120) {
        rig.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(log::HistoryContains("Video should play")) << player->LastError();
    ASSERT_NE(scene.movie->rawImage->texture, nullptr);
    EXPECT_EQ(scene.movie->rawImage->texture, player->Texture());

    rig.Seconds(1.5);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NEAR(scene.video->CalculateLengh(), 3.0, 1e-6);
    EXPECT_FLOAT_EQ(scene.slider->slider->maxValue, 3.0f);
    EXPECT_NEAR(scene.slider->slider->value, 1.5f, 0.1f);
    EXPECT_FALSE(log::HistoryContains("End Video"));

    rig.Seconds(2);
    EXPECT_TRUE(log::HistoryContains("End Video"));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(scene.deck->buttonPlay->button->interactable);
    EXPECT_EQ(scene.LoadingOrder(), 11);
    EXPECT_FLOAT_EQ(scene.MovieAlpha(), 0);
}

}  // namespace
}  // namespace sc
