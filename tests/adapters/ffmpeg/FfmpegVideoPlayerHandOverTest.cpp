// SPDX-License-Identifier: Apache-2.0
// The video player with its worker running freely (as in interactive runs): the main thread never
// waits, so these tests poll Update until the worker has handed its results over. They are what
// the ThreadSanitizer run checks.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "adapters/ffmpeg/FakeRenderer.h"
#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "adapters/mixer/Mixer.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

// Runs `step` until `done` holds; fails after a generous bound instead of hanging.
template <class Step, class Done>
bool PollUntil(Step step, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::yield();
    }
    return true;
}

// What the draw pass does with the player's texture each frame in a window.
void Draw(const IVideoPlayer& player) {
    if (auto texture = player.Texture()) texture->PrepareToDraw();
}

TEST(FfmpegVideoPlayerHandOverTest, PreparesOnTheWorkerAndPlaysToOneEndEvent) {
    test::FakeRenderer renderer;
    auto system = CreateFfmpegVideoSystem(renderer, nullptr);
    auto player = system->CreatePlayer();
    int ends = 0;
    player->loopPointReached = [&](IVideoPlayer&) { ++ends; };
    player->SetUrl(test::MediaFixture("small.mp4"));
    player->Prepare();
    double now = 0;
    ASSERT_TRUE(PollUntil([&] { system->Update(now); }, [&] { return player->IsPrepared(); }));
    EXPECT_EQ(player->FrameCount(), 50u);
    EXPECT_EQ(renderer.last->Width(), 96);

    player->Play();
    ASSERT_TRUE(PollUntil(
        [&] {
            system->Update(now += 1.0 / 60);
            Draw(*player);
        },
        [&] { return ends > 0; }));
    EXPECT_GE(now, 2.0 - 1e-9);
    for (int i = 0; i < 10; ++i) system->Update(now += 1.0 / 60);
    EXPECT_EQ(ends, 1);
    EXPECT_LE(renderer.last->uploads, 50);
}

TEST(FfmpegVideoPlayerHandOverTest, PicturesFollowTheSoundThatHasBeenHeard) {
    auto audio = CreateAudioSystem(AudioOutputKind::Null);
    const auto& mixer = audio->GetMixer();
    test::FakeRenderer renderer;
    auto system = CreateFfmpegVideoSystem(renderer, audio.get());
    auto player = system->CreatePlayer();
    player->SetUrl(test::MediaFixture("counter-sound.mp4"));
    player->SetDirectAudioVolume(0, 0.5f);
    player->Prepare();
    ASSERT_TRUE(PollUntil([&] { system->Update(0); }, [&] { return player->IsPrepared(); }));
    player->Play();

    // The app clock stands still at 0: only the consumed sound can move the pictures on.
    std::vector<float> out(2 * 480);
    float loudest = 0;
    ASSERT_TRUE(PollUntil(
        [&] {
            mixer->Render(out.data(), 480);
            for (float s : out) loudest = std::max(loudest, std::abs(s));
            system->Update(0);
            Draw(*player);
        },
        [&] { return player->Time() >= 1.0; }));
    EXPECT_LT(player->Time(), 1.2);
    EXPECT_NEAR(loudest, 0.125f * 0.5f, 0.01f);  // the track at its volume
    // The picture on screen is the one due at the sound's time (within a frame of lag).
    const int shown = renderer.last->firstLuma / 2;
    const int due = static_cast<int>(std::floor(player->Time() * 30 + 1e-6));
    EXPECT_LE(shown, due);
    EXPECT_GE(shown, due - 1);
}

TEST(FfmpegVideoPlayerHandOverTest, StopSetUrlAndDestructionWhileTheWorkerRuns) {
    auto audio = CreateAudioSystem(AudioOutputKind::Null);
    const auto& mixer = audio->GetMixer();
    test::FakeRenderer renderer;
    const std::string clips[] = {test::MediaFixture("counter-sound.mp4"),
                                 test::MediaFixture("small.mp4"), test::MediaFixture("text.mp4")};
    std::vector<float> out(2 * 256);
    for (int round = 0; round < 24; ++round) {
        auto system = CreateFfmpegVideoSystem(renderer, audio.get());
        auto player = system->CreatePlayer();
        player->SetUrl(clips[round % 3]);
        player->Play();
        for (int i = 0; i < round % 4; ++i) {
            mixer->Render(out.data(), 256);
            system->Update(i / 60.0);
            Draw(*player);
        }
        switch (round % 4) {
            case 0:
                player->Stop();
                break;
            case 1:
                player->SetUrl(clips[(round + 1) % 3]);
                player->Play();
                break;
            case 2:
                player->SetTime(1.0);
                break;
            case 3:
                break;
        }
        if (round % 2) player.reset();  // the player goes first, or with the system
        system->Update(1.0);
    }
    SUCCEED();
}

}  // namespace
}  // namespace sc
