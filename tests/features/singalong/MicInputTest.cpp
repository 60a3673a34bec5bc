// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>

#include "adapters/mixer/FileMicrophone.h"
#include "adapters/mixer/MixerAudioSystem.h"
#include "base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/MicInput.h"
#include "features/singalong/SingAlongFakes.h"
#include "features/singalong/TestWav.h"
#include "features/singalong/VisualizerScript.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

using test::FakeAudioSource;
using test::FakeAudioSystem;
using test::FakeContext;
using test::FakeMicrophone;

// Drives MicInput frame by frame, first against fakes whose state the tests set and read directly,
// then once against a file-backed microphone and the real mixer. BeginListener starts a looping
// recording and leaves a wait pending; later frames look at the recording position and either
// start the monitor source or give up. A test moves this along by setting the fake position first
// and running a frame second, because the position is looked at during a frame. Stop ends both the
// device and the source, and cancels a wait still pending.
class MicInputTest : public ::testing::Test {
protected:
    // The frame run here lets the new component go through its first update before a test calls
    // it. The node belongs to rt, so the returned reference is good for as long as rt keeps that
    // node.
    MicInput& Make(IMicrophone* microphone) {
        mic = &rt.CreateRoot("mic").AddComponent<MicInput>(microphone, audio);
        rt.RunFrame();
        return *mic;
    }
    // The newest source is the one belonging to the MicInput made last, so a test that makes
    // several must read it before making the next.
    FakeAudioSource& Source() { return *audio.sources.back(); }
    // Runs whole frames on the virtual clock. The microsecond taken off the end keeps rounding in
    // the summed frame times from adding one frame too many.
    void Seconds(double s) {
        const double end = rt.Time() + s - 1e-6;
        while (rt.Time() < end) rt.RunFrame();
    }

    Runtime rt;
    FakeAudioSystem audio;
    FakeMicrophone microphone;
    MicInput* mic = nullptr;
};

TEST_F(MicInputTest, WithoutSuchADeviceBeginAndStopDoNothing) {
    // No microphone port at all, built the way the scene builds it.
    FakeContext fake(rt);
    auto& bare = rt.CreateRoot("bare").AddComponent<MicInput>(fake.context);
    bare.BeginListener(0);
    bare.Stop(0);
    EXPECT_FALSE(bare.IsWaitingForSamples());
    EXPECT_FALSE(bare.audioSource->IsPlaying());

    // Each index lies outside its device list: with two devices the valid indices are 0 and 1, so
    // 2 is the first one past the end.
    struct Case {
        const char* what;
        std::vector<std::string> devices;
        int index;
    };
    const Case cases[] = {
        {"no devices", {}, 0},
        {"index past the list", {"Built-in microphone", "Headset"}, 2},
        {"negative index", {"Built-in microphone"}, -1},
    };
    for (const Case& c : cases) {
        FakeMicrophone m;
        m.devices = c.devices;
        auto& input = rt.CreateRoot(c.what).AddComponent<MicInput>(&m, audio);
        input.BeginListener(c.index);
        input.Stop(c.index);
        // A frame after the calls gives a wrongly started wait the chance to show itself before
        // the checks.
        rt.RunFrame();
        EXPECT_TRUE(m.starts.empty()) << c.what;
        EXPECT_TRUE(m.ends.empty()) << c.what;
        EXPECT_FALSE(input.IsWaitingForSamples()) << c.what;
        // The source belongs to this case's input, so the sum is zero unless this input played or
        // stopped something.
        EXPECT_EQ(Source().plays + Source().stops, 0) << c.what;
    }
}

// Unlike an index outside the list, a valid index reaches the device even when nothing was
// started: Stop passes the end on and stops the source without first asking whether either is
// running.
TEST_F(MicInputTest, StopWithoutBeginEndsTheIdleDeviceAndStopsTheSource) {
    Make(&microphone).Stop(0);
    EXPECT_EQ(microphone.ends, std::vector<std::string>{"Built-in microphone"});
    EXPECT_EQ(Source().stops, 1);
}

TEST_F(MicInputTest, RecordsTenSecondsAt16kHzAndPlaysOnceTwoSamplesAreIn) {
    Make(&microphone).BeginListener(1);
    ASSERT_EQ(microphone.starts.size(), 1u);
    EXPECT_EQ(microphone.starts[0].device, "Headset");
    EXPECT_TRUE(microphone.starts[0].loop);
    EXPECT_EQ(microphone.starts[0].lengthSec, 10);
    EXPECT_EQ(microphone.starts[0].rate, 16000);
    ASSERT_NE(Source().clip, nullptr);
    // Ten seconds at 16000 samples a second make a ring of 160000 samples.
    EXPECT_EQ(Source().clip->samples.size(), 160000u);
    EXPECT_FALSE(Source().playing);
    EXPECT_TRUE(mic->IsWaitingForSamples());

    // The fake does not record by itself, so the position is set by hand to either side of the
    // threshold: 1 must keep the wait going and 2 must end it.
    microphone.position = 1;
    rt.RunFrame();
    EXPECT_FALSE(Source().playing) << "one sample is not enough";
    microphone.position = 2;
    rt.RunFrame();
    EXPECT_TRUE(Source().playing);
    EXPECT_TRUE(Source().loop);
    EXPECT_EQ(Source().plays, 1);
    EXPECT_FALSE(mic->IsWaitingForSamples());
    EXPECT_FLOAT_EQ(Source().volume, MicInput::kMonitorVolume);

    mic->Stop(1);
    EXPECT_EQ(microphone.ends, std::vector<std::string>{"Headset"});
    EXPECT_FALSE(Source().playing);
}

TEST_F(MicInputTest, ADeviceThatRecordsNothingIsGivenUpAfterTwoSecondsWithoutStallingFrames) {
    // The history is shared by the whole process, so it is emptied first; otherwise an earlier
    // test's message could satisfy the check below.
    log::ClearHistory();
    Make(&microphone).BeginListener(0);
    // The two stretches straddle the two-second limit: at 1.9 s the wait is still on, at 2.1 s it
    // is over.
    Seconds(1.9);
    EXPECT_TRUE(mic->IsWaitingForSamples());
    Seconds(0.2);
    EXPECT_FALSE(mic->IsWaitingForSamples());
    EXPECT_TRUE(log::HistoryContains("recorded nothing"));
    // Samples that turn up after the wait was given up must not start playback, although 50 is
    // well past the two that were needed.
    microphone.position = 50;
    Seconds(0.1);
    EXPECT_EQ(Source().plays, 0);
}

TEST_F(MicInputTest, StopDuringTheWaitMeansNoPlaybackLater) {
    Make(&microphone).BeginListener(0);
    rt.RunFrame();
    mic->Stop(0);
    EXPECT_FALSE(mic->IsWaitingForSamples());
    // A position of 100 would have started playback had the wait survived Stop.
    microphone.position = 100;
    Seconds(0.1);
    EXPECT_EQ(Source().plays, 0);
}

// The whole chain on the real mixer: a file stands in for the microphone, advancing with the
// virtual clock as the host does it, and the visualizer reads the monitor source.
TEST(MicInputFileMicrophoneTest, TheRecordedVoicePlaysAndMovesTheBars) {
    test::TempFolder folder("sing-mic-input");
    const auto wav = folder.Path() / "voice.wav";
    // 1500 Hz sits in bin 4 of a 64-bin read-out at 48 kHz (375 Hz per bin).
    test::WriteWav16(wav, 16000, test::Sine(1500, 0.5, 16000, 16000));
    FileMicrophone fileMic(wav.string(), FfmpegClipDecoder());
    MixerAudioSystem audio(FfmpegClipDecoder());

    Runtime rt(RuntimeOptions{.fixedStep = 1.0 / 60});
    // Both clocks move before the components update, the microphone ahead of the mixer. A frame of
    // 1/60 s adds about 266 samples at 16 kHz, so a single frame after BeginListener is enough to
    // pass the two-sample threshold.
    rt.preUpdate = [&] {
        fileMic.Advance(rt.GetClock().DeltaTimeExact());
        audio.Advance(rt.GetClock().DeltaTimeExact());
    };
    Node& root = rt.CreateRoot("canvas");
    root.AddCanvas();
    Node& bar = root.CreateChild("bar");
    bar.AddImage();
    bar.SetActive(false);
    auto& mic = root.CreateChild("mic").AddComponent<MicInput>(&fileMic, audio);
    auto& vis = root.CreateChild("visualizer").AddComponent<VisualizerScript>();
    // The visualizer reads the same source that MicInput plays through; all three links are set
    // before the first frame runs.
    vis.audioSource = mic.audioSource.get();
    vis.barTemplate = &bar;
    vis.canvas = root.canvas.get();
    rt.RunFrame();

    mic.BeginListener(0);
    EXPECT_FALSE(mic.audioSource->IsPlaying()) << "nothing recorded yet";
    EXPECT_TRUE(fileMic.IsRecording(FileMicrophone::kDeviceName));
    rt.RunFrame();
    EXPECT_GE(fileMic.GetPosition(FileMicrophone::kDeviceName), 2);
    EXPECT_TRUE(mic.audioSource->IsPlaying());
    EXPECT_TRUE(mic.audioSource->Loop());

    // Twelve frames are 0.2 s, enough for the bars to rise and well inside the one-second
    // recording.
    for (int i = 0; i < 12; ++i) rt.RunFrame();
    const auto heights = [&] {
        std::vector<float> h;
        for (const Node* n : vis.candles) h.push_back(n->sizeDelta.y);
        return h;
    };
    std::vector<float> h = heights();
    ASSERT_EQ(h.size(), 16u);
    EXPECT_GT(h[4], 300) << "the voice's band stands out";
    // The tallest bar must be the tone's own, which also rules out a rise shared evenly by all
    // sixteen.
    EXPECT_EQ(std::max_element(h.begin(), h.end()) - h.begin(), 4);

    mic.Stop(0);
    EXPECT_FALSE(fileMic.IsRecording(FileMicrophone::kDeviceName));
    EXPECT_FALSE(mic.audioSource->IsPlaying());
    for (int i = 0; i < 3; ++i) rt.RunFrame();
    h = heights();
    // Exactly 15 is the height of a bar at rest, so after three frames no trace of the tone may be
    // left.
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](float v) { return v == 15; })) << "silence";
}

}  // namespace
}  // namespace sc
