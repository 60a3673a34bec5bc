// SPDX-License-Identifier: Apache-2.0
// A source playing a clip that a capture fills as it plays (the microphone's ring): it follows the
// writer a steady distance behind whatever the two sides' block sizes and clocks, never reads
// ahead of the writer or a lap behind it, and shows the newest voice in its spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerSource.h"

namespace sc {
namespace {

constexpr int kMicRate = 16000;

// A ring written as a capture thread writes it: a block into the ring, then the running count.
struct RingWriter {
    explicit RingWriter(size_t ringFrames) : clip(std::make_shared<AudioClip>()) {
        clip->sampleRate = kMicRate;
        clip->channels = 1;
        clip->samples.assign(ringFrames, 0.0f);
        clip->capture = std::make_shared<CaptureCursor>();
    }
    template <class F>
    void Block(size_t frames, F sampleAt) {
        clip->capture->BeforeWrite();
        for (size_t i = 0; i < frames; ++i)
            clip->samples[(written + i) % clip->samples.size()] = sampleAt(written + i);
        written += frames;
        clip->capture->Publish(written, static_cast<uint32_t>(frames));
    }
    void Constant(size_t frames, float value) {
        Block(frames, [value](uint64_t) { return value; });
    }
    std::shared_ptr<AudioClip> clip;
    uint64_t written = 0;
};

float Tone(uint64_t i) {
    return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1500.0 * i / kMicRate));
}

// Capture and output on simulated clocks of their own for 10 s. Every capture block holds one
// value that names it, so each output frame tells which block it came from.
TEST(LiveClipTest, FollowsTheWriterAtASteadyDistanceWhateverTheBlocksAndClocks) {
    struct Case {
        const char* what;
        int captureBlock;    // frames at 16 kHz
        int outputFrames;    // frames at 48 kHz
        double capturePace;  // 1 is real time
        double outputPace;
        double lateMs;  // capture blocks arrive up to this late
    };
    const Case cases[] = {
        {"256-sample blocks, output 1% fast, capture 0.8% slow", 256, 1024, 0.992, 1.01, 0},
        {"512-sample blocks", 512, 1024, 0.995, 1.01, 0},
        {"1024-sample blocks", 1024, 1024, 0.995, 1.01, 0},
        {"capture faster than output", 256, 1024, 1.01, 0.99, 0},
        {"small output blocks", 256, 256, 1, 1, 0},
        {"odd block sizes", 441, 600, 1, 1, 0},
        {"capture blocks up to 6 ms late", 256, 1024, 1, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mixer = Mixer::Create();
        RingWriter writer(kMicRate);  // a 1 s ring: it wraps ten times
        auto source = mixer->CreateSource();
        source->SetClip(writer.clip);
        source->SetLoop(true);

        std::mt19937 rng(3);
        std::uniform_real_distribution<double> late(0, c.lateMs * 1e-3);
        const double capturePeriod = c.captureBlock / (kMicRate * c.capturePace);
        const double outputPeriod = c.outputFrames / (Mixer::kSampleRate * c.outputPace);
        double nextCapture = capturePeriod + late(rng);
        double nextOutput = outputPeriod;
        uint64_t blocks = 0;
        std::vector<float> out(static_cast<size_t>(c.outputFrames) * 2);
        bool heard = false;
        double heardAt = 0;
        int aheadOfWriter = 0;
        uint64_t mostBehind = 0;
        for (double t = 0; t < 10;) {
            if (nextCapture <= nextOutput) {
                t = nextCapture;
                const float value = static_cast<float>(blocks + 1) / 4096;
                writer.Constant(static_cast<size_t>(c.captureBlock), value);
                ++blocks;
                if (blocks == 1) source->Play();  // at least 2 samples recorded
                nextCapture = std::max(nextCapture, blocks * capturePeriod + late(rng));
            } else {
                t = nextOutput;
                nextOutput += outputPeriod;
                mixer->Render(out.data(), static_cast<size_t>(c.outputFrames));
                for (size_t f = 0; f < out.size(); f += 2) {
                    const long block = std::lround(out[f] * 4096) - 1;
                    if (!heard && block >= 0) {
                        heard = true;
                        heardAt = t;
                    }
                    if (!heard) continue;
                    if (block < 0) {
                        ++aheadOfWriter;
                    } else {
                        mostBehind = std::max<uint64_t>(mostBehind,
                                                        blocks - 1 - static_cast<uint64_t>(block));
                    }
                }
            }
        }
        EXPECT_TRUE(heard);
        EXPECT_LT(heardAt, 0.1);
        EXPECT_EQ(aheadOfWriter, 0) << "frames read where the writer had not written";
        // One output block, two capture blocks and the margins: tens of milliseconds, not a lap.
        const double captureFramesPerOutputBlock = c.outputFrames / 3.0;
        const auto allowed = static_cast<uint64_t>(
            std::ceil((captureFramesPerOutputBlock + 2.0 * c.captureBlock + 100) / c.captureBlock));
        EXPECT_LE(mostBehind, allowed) << "blocks behind the writer";
        // It jumps only as often as the clocks' drift (and lateness) demands.
        const double drift = std::fabs(c.capturePace - c.outputPace) * kMicRate * 10;
        EXPECT_LE(source->LiveResyncs(), 2 + static_cast<uint64_t>(drift / c.captureBlock));
    }
}

TEST(LiveClipTest, TheSpectrumShowsTheNewestVoiceBeforeTheMixPlaysIt) {
    auto mixer = Mixer::Create();
    RingWriter writer(10 * kMicRate);
    auto source = mixer->CreateSource();
    source->SetClip(writer.clip);
    source->SetLoop(true);
    writer.Constant(256, 0);
    source->Play();
    std::vector<float> out(2 * 1024);
    mixer->Render(out.data(), 1024);

    std::vector<float> bins(64);
    source->GetSpectrumData(bins, 0);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f) << "silence so far";
    // 16 ms of a 1500 Hz tone (bin 4 at 48 kHz) is recorded; the mix has not reached it yet.
    writer.Block(256, Tone);
    source->GetSpectrumData(bins, 0);
    EXPECT_EQ(std::max_element(bins.begin(), bins.end()) - bins.begin(), 4);
    EXPECT_GT(bins[4], 0.2f);
    std::vector<float> right(64);
    source->GetSpectrumData(right, 1);
    EXPECT_EQ(right, bins) << "a mono capture reads the same on both channels";

    source->Stop();
    source->GetSpectrumData(bins, 0);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
}

TEST(LiveClipTest, AWriterThatStopsIsNotReplayedAndOneThatResumesIsHeardAgain) {
    auto mixer = Mixer::Create();
    RingWriter writer(10 * kMicRate);
    auto source = mixer->CreateSource();
    source->SetClip(writer.clip);
    source->SetLoop(true);
    std::vector<float> out(2 * 1024);
    auto loudest = [&] {
        mixer->Render(out.data(), 1024);
        float m = 0;
        for (float v : out) m = std::max(m, std::fabs(v));
        return m;
    };
    writer.Constant(256, 0.5f);
    source->Play();
    for (int i = 0; i < 20; ++i) {
        writer.Constant(341, 0.5f);
        loudest();
    }
    // The device stops delivering: what was recorded plays out, once, then silence.
    for (int i = 0; i < 6; ++i) loudest();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loudest(), 0.0f);
    std::vector<float> bins(64);
    source->GetSpectrumData(bins, 0);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f) << "the bars rest";
    EXPECT_TRUE(source->IsPlaying());

    for (int i = 0; i < 4; ++i) writer.Constant(341, 0.5f);
    EXPECT_FLOAT_EQ(loudest(), 0.5f);
}

}  // namespace
}  // namespace sc
