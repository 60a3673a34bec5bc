// SPDX-License-Identifier: Apache-2.0
// The voice on SDL's real threads: the disk driver reads a steady tone as the capture device, in
// real time and in blocks of 256, 512 or 1024 samples, while SDL's output thread pulls the mix and
// the test's thread runs frames. The capture block, the output block (1024 frames at 48 kHz) and
// the two drivers' clocks all differ, as on a device. Frames are paced by the wall clock; nothing
// here is timed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "adapters/sdl/SdlAudioOutput.h"
#include "features/singalong/LiveSingRig.h"
#include "features/singalong/TestWav.h"

namespace sc {
namespace {

class LiveVoiceHandOverTest : public ::testing::TestWithParam<int> {};

TEST_P(LiveVoiceHandOverTest, ASteadyToneKeepsItsBarUpAndTheMixNeverDropsIt) {
    const int block = GetParam();
    test::TempFolder folder("sing-live-voice-" + std::to_string(block));
    // 1500 Hz is bar 4. The file outlasts the run, so the tone holds throughout.
    const std::vector<float> voice = test::Sine(1500, 0.5, 16000, 16000 * 5);

    // The output side, watched: a gap of 32 silent frames (0.7 ms) in a 1500 Hz tone is a dropout.
    std::atomic<bool> sounding{false};
    std::atomic<int> dropouts{0};
    int silentRun = 0;  // output thread only
    OutputOpener watched = [&](AudioRenderFn render, int rate, int channels) {
        return std::make_unique<SdlAudioOutput>(
            [&, render = std::move(render)](float* out, size_t frames) {
                render(out, frames);
                for (size_t f = 0; f < frames; ++f) {
                    if (std::fabs(out[2 * f]) > 1e-3f) {
                        sounding = true;
                        silentRun = 0;
                    } else if (sounding && ++silentRun == 32) {
                        ++dropouts;
                    }
                }
            },
            rate, channels);
    };
    test::LiveSingRig rig(folder.Path(), voice, block, watched);
    if (!rig.OnDiskDriver()) GTEST_SKIP() << "SDL's disk audio driver is not available";
    // Heard, for this test only: the app mutes the monitor.
    rig.mic->audioSource->SetOutputMuted(false);
    rig.mic->BeginListener(0);

    bool risen = false;
    int restingFrames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (rig.Captured() < 3 * 16000 && std::chrono::steady_clock::now() < deadline) {
        rig.Frame();
        const float h = rig.BarHeight(4);
        if (h >= 300) risen = true;
        if (risen && h <= rig.visualizer->minHeight) ++restingFrames;
    }
    ASSERT_GE(rig.Captured(), 3 * 16000) << "the capture device ran";
    EXPECT_TRUE(risen);
    EXPECT_EQ(restingFrames, 0) << "frames in which the held tone's bar fell to rest";
    EXPECT_TRUE(sounding);
    EXPECT_EQ(dropouts, 0) << "silent gaps in the mix of a held tone";
    rig.mic->Stop(0);
}

INSTANTIATE_TEST_SUITE_P(CaptureBlocks, LiveVoiceHandOverTest, ::testing::Values(256, 512, 1024),
                         [](const auto& info) { return std::to_string(info.param) + "Samples"; });

}  // namespace
}  // namespace sc
