// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "adapters/mixer/FileMicrophone.h"
#include "features/singalong/TestWav.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

// Exercises a microphone whose sound comes from a WAVE file instead of a device. Start hands out a
// clip that serves as the recording ring, Advance moves simulated time and fills it, and
// GetPosition tells where the next sample goes. Time passes only through Advance, so the tests can
// predict positions and contents to the sample.
constexpr const char* kDevice = FileMicrophone::kDeviceName;

// A 16 kHz file of 1000 distinct samples (k / 32768 for k = 1..1000), so every recorded sample
// tells which file sample it came from.
class FileMicrophoneTest : public ::testing::Test {
protected:
    FileMicrophoneTest() : folder("sing-file-mic") {
        // Starts at 1 so that no file sample is zero: a zero in the ring then means a place not
        // yet recorded. Each value is a whole 16-bit step and survives the file unchanged.
        for (int k = 1; k <= 1000; ++k) ramp.push_back(static_cast<float>(k) / 32768);
        wav = (folder.Path() / "ramp.wav").string();
        test::WriteWav16(wav, 16000, ramp);
    }
    test::TempFolder folder;
    std::vector<float> ramp;
    std::string wav;
};

TEST_F(FileMicrophoneTest, RecordsTheFileAtTheClocksPaceAndWrapsItsRing) {
    FileMicrophone mic(wav, FfmpegClipDecoder());
    EXPECT_EQ(mic.Devices(), std::vector<std::string>{"File microphone"});
    // One second at 16 kHz, hence a ring of 16000 samples.
    auto clip = mic.Start(kDevice, true, 1, 16000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate, 16000);
    EXPECT_EQ(clip->channels, 1);
    ASSERT_EQ(clip->samples.size(), 16000u);
    EXPECT_TRUE(mic.IsRecording(kDevice));
    EXPECT_EQ(mic.GetPosition(kDevice), 0);

    // Whole samples carry across frames: 10 frames of 1/60 s are 2667 samples, not 10 * 266.
    for (int i = 0; i < 10; ++i) mic.Advance(1.0 / 60);
    EXPECT_EQ(mic.GetPosition(kDevice), 2667);
    for (size_t i = 0; i < 2667; ++i) {
        // The file is shorter than the recording and repeats: ring sample 2666 holds ramp[666].
        ASSERT_FLOAT_EQ(clip->samples[i], ramp[i % ramp.size()]) << "ring sample " << i;
    }
    EXPECT_FLOAT_EQ(clip->samples[2667], 0) << "not recorded yet";

    // A second of frames brings the ring round to where it started; the file repeats throughout.
    for (int i = 0; i < 60; ++i) mic.Advance(1.0 / 60);
    // 70 frames of 1/60 s are 18667 samples after rounding, and 18667 - 16000 = 2667.
    EXPECT_EQ(mic.GetPosition(kDevice), 2667);
    EXPECT_FLOAT_EQ(clip->samples[0], ramp[16000 % 1000]);
    EXPECT_FLOAT_EQ(clip->samples[15999], ramp[15999 % 1000]);

    mic.End(kDevice);
    EXPECT_FALSE(mic.IsRecording(kDevice));
    EXPECT_EQ(mic.GetPosition(kDevice), 0);
    // A copy, because the clip is shared with the microphone and comparing it with itself would
    // prove nothing.
    const std::vector<float> before = clip->samples;
    mic.Advance(0.5);
    EXPECT_EQ(clip->samples, before) << "nothing is recorded after End";
}

TEST_F(FileMicrophoneTest, WithoutLoopingRecordingStopsWhenTheRingIsFull) {
    FileMicrophone mic(wav, FfmpegClipDecoder());
    auto clip = mic.Start(kDevice, false, 1, 16000);
    // 12000 of the 16000 samples. The next 0.5 s would reach 20000, so recording ends at the
    // ring's size, and the position stays at 16000 instead of wrapping to 0.
    mic.Advance(0.75);
    EXPECT_TRUE(mic.IsRecording(kDevice));
    mic.Advance(0.5);
    EXPECT_FALSE(mic.IsRecording(kDevice));
    EXPECT_EQ(mic.GetPosition(kDevice), 16000);
    EXPECT_FLOAT_EQ(clip->samples[15999], ramp[15999 % 1000]);
}

TEST_F(FileMicrophoneTest, AnotherRateDecodesTheFileAgainAndAStartRestarts) {
    FileMicrophone mic(wav, FfmpegClipDecoder());
    // Two seconds at 8 kHz, again 16000 samples.
    auto first = mic.Start(kDevice, true, 2, 8000);
    EXPECT_EQ(first->sampleRate, 8000);
    EXPECT_EQ(first->samples.size(), 16000u);
    mic.Advance(0.1);
    EXPECT_EQ(mic.GetPosition(kDevice), 800);
    // Half the rate: about every other file sample.
    EXPECT_NEAR(first->samples[100], ramp[200], 5.0 / 32768);

    auto second = mic.Start(kDevice, true, 1, 16000);
    // A new start gives a new clip, so whoever still holds the first one does not see it
    // overwritten.
    EXPECT_NE(second, first);
    EXPECT_EQ(mic.GetPosition(kDevice), 0);
    mic.Advance(0.01);
    EXPECT_FLOAT_EQ(second->samples[0], ramp[0]) << "the file starts again";
}

TEST_F(FileMicrophoneTest, BadFilesAndUnknownDevicesAreTypedErrors) {
    const std::string missing = (folder.Path() / "missing.wav").string();
    try {
        FileMicrophone mic(missing, FfmpegClipDecoder());
        FAIL() << "a missing file must not open";
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }

    FileMicrophone mic(wav, FfmpegClipDecoder());
    // Starting an unknown device or a recording of zero length throws, whereas the queries below
    // answer false and 0 for an unknown name.
    EXPECT_THROW(mic.Start("Built-in microphone", true, 10, 16000), AudioError);
    EXPECT_THROW(mic.Start(kDevice, true, 0, 16000), AudioError);
    EXPECT_FALSE(mic.IsRecording("Built-in microphone"));
    EXPECT_EQ(mic.GetPosition("Built-in microphone"), 0);
}

}  // namespace
}  // namespace sc
