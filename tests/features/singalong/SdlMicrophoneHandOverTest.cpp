// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "adapters/sdl/SdlMicrophone.h"

namespace sc {
namespace {

// SDL's dummy driver offers one capture device that delivers silence in real time, so the
// capture thread really writes the ring and hands the position over. No virtual clock reaches
// SDL's thread: the test polls with a bounded wall-clock wait.
class SdlMicrophoneHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        try {
            mic = std::make_unique<SdlMicrophone>();
        } catch (const AudioError& e) {
            GTEST_SKIP() << e.what();
        }
        if (mic->Devices().empty()) GTEST_SKIP() << "no capture device";
    }
    // Polls until `done` holds; false after five seconds.
    template <class F>
    static bool WaitFor(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::unique_ptr<SdlMicrophone> mic;
};

TEST_F(SdlMicrophoneHandOverTest, CaptureFillsTheRingAndHandsOverItsPosition) {
    const std::string device = mic->Devices()[0];
    // A short ring, so the position wraps within the wait.
    auto clip = mic->Start(device, true, 1, 16000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples.size(), 16000u);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 16000);
    EXPECT_TRUE(mic->IsRecording(device));
    ASSERT_TRUE(WaitFor([&] { return mic->GetPosition(device) >= 2; }));

    int last = mic->GetPosition(device);
    bool wrapped = false;
    ASSERT_TRUE(WaitFor([&] {
        const int now = mic->GetPosition(device);
        EXPECT_GE(now, 0);
        EXPECT_LT(now, 16000);
        wrapped = wrapped || now < last;
        last = now;
        return wrapped;
    }));

    // Starting again restarts the device with a new clip; End stops it.
    auto again = mic->Start(device, true, 1, 16000);
    EXPECT_NE(again, clip);
    mic->End(device);
    EXPECT_FALSE(mic->IsRecording(device));
    EXPECT_EQ(mic->GetPosition(device), 0);
    mic->End(device);  // ending an idle device is harmless
}

TEST_F(SdlMicrophoneHandOverTest, WithoutLoopingTheRecordingStopsWhenFull) {
    const std::string device = mic->Devices()[0];
    mic->Start(device, false, 1, 8000);
    ASSERT_TRUE(WaitFor([&] { return !mic->IsRecording(device); }));
    EXPECT_EQ(mic->GetPosition(device), 8000);
}

TEST_F(SdlMicrophoneHandOverTest, AnUnknownDeviceIsATypedError) {
    EXPECT_THROW(mic->Start("No such microphone", true, 10, 16000), AudioError);
    EXPECT_FALSE(mic->IsRecording("No such microphone"));
}

}  // namespace
}  // namespace sc
