// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "adapters/mixer/AudioStream.h"
#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerAudioSystem.h"
#include "adapters/mixer/MixerSource.h"
#include "adapters/mixer/ScopedEnv.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

// Checks the mixer without a sound card by asking it for blocks and looking at the samples that
// come back. A test builds a clip, gives it to a source, plays it and renders; a source's position
// moves by the frames rendered, so times can be compared exactly. The output is interleaved
// stereo, so frame f has its left sample at 2 * f and its right one after it. Two tests go through
// CreateAudioSystem instead, where Advance converts seconds to frames, and the last one feeds a
// stream by hand.
constexpr int kRate = Mixer::kSampleRate;

// A stereo clip at the mixer's rate holding the constant `value` for `frames` frames.
std::shared_ptr<AudioClip> ConstantClip(float value, size_t frames, int channels = 2,
                                        int rate = kRate) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = rate;
    clip->channels = channels;
    clip->samples.assign(frames * static_cast<size_t>(channels), value);
    return clip;
}

// Sets neither rate nor channel count, so it depends on the AudioClip defaults being stereo at the
// mixer's rate; with others the pitch, and so the spectrum bin, would shift.
std::shared_ptr<AudioClip> SineClip(double hz, double amplitude, double seconds) {
    auto clip = std::make_shared<AudioClip>();
    const auto frames = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate));
        clip->samples.push_back(s);
        clip->samples.push_back(s);
    }
    return clip;
}

// Rendering also moves playing sources on, so tests call this and drop the result just to let time
// pass: 480 frames are 10 ms.
std::vector<float> Render(Mixer& mixer, size_t frames) {
    std::vector<float> out(frames * 2);
    mixer.Render(out.data(), frames);
    return out;
}

TEST(MixerTest, VolumeScalesAndVoicesSumWithClamping) {
    auto mixer = Mixer::Create();
    auto a = mixer->CreateSource();
    auto b = mixer->CreateSource();
    a->SetClip(ConstantClip(0.5f, 1000));
    b->SetClip(ConstantClip(0.5f, 1000));
    a->SetVolume(0.5f);
    a->Play();
    // Index 3 is the right sample of the second frame.
    EXPECT_FLOAT_EQ(Render(*mixer, 10)[3], 0.25f);

    b->Play();  // 0.25 + 0.5
    EXPECT_FLOAT_EQ(Render(*mixer, 10)[0], 0.75f);
    a->SetVolume(7.0f);  // clamped to 1: 0.5 + 0.5 = 1
    EXPECT_FLOAT_EQ(a->Volume(), 1.0f);
    b->SetClip(ConstantClip(0.9f, 1000));
    // Needed again because a new clip stops the source.
    b->Play();
    EXPECT_FLOAT_EQ(Render(*mixer, 10)[0], 1.0f);  // 1.4 clamped
}

TEST(MixerTest, NonLoopingClipFinishesAndLoopingClipWraps) {
    auto mixer = Mixer::Create();
    auto once = mixer->CreateSource();
    auto looped = mixer->CreateSource();
    once->SetClip(ConstantClip(0.25f, 100));
    looped->SetClip(ConstantClip(0.5f, 100));
    looped->SetLoop(true);
    once->Play();
    looped->Play();

    // `once` fills frames 0 to 99. `looped` goes round twice and is 50 frames into its third lap
    // at the end, hence the 50 / kRate below.
    auto out = Render(*mixer, 250);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.75f);
    EXPECT_FLOAT_EQ(out[2 * 100], 0.5f);  // `once` has ended, `looped` goes on
    EXPECT_FLOAT_EQ(out[2 * 249], 0.5f);
    EXPECT_FALSE(once->IsPlaying());
    // Running off the end rewinds, so the time reads 0 and not the clip's length.
    EXPECT_DOUBLE_EQ(once->Time(), 0.0);
    EXPECT_TRUE(looped->IsPlaying());
    EXPECT_DOUBLE_EQ(looped->Time(), 50.0 / kRate);
}

TEST(MixerTest, PauseKeepsThePositionStopRewindsAndNewClipStops) {
    auto mixer = Mixer::Create();
    auto source = mixer->CreateSource();
    source->SetClip(ConstantClip(0.5f, 48000));
    source->Play();
    Render(*mixer, 480);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(Render(*mixer, 480)[0], 0.0f);
    // 480 / 48000 = 0.01 s: the block rendered during the pause did not count.
    EXPECT_DOUBLE_EQ(source->Time(), 0.01);
    source->UnPause();
    Render(*mixer, 480);
    EXPECT_DOUBLE_EQ(source->Time(), 0.02);

    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->Time(), 0.0);
    source->UnPause();  // only a paused source resumes
    EXPECT_FALSE(source->IsPlaying());

    source->Play();
    Render(*mixer, 480);
    // Replacing the clip in mid-play must both stop and rewind, or the old position of 480 would
    // lie past the end of this 10-frame clip.
    source->SetClip(ConstantClip(0.1f, 10));
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->Time(), 0.0);
    source->SetClip(nullptr);
    source->Play();  // nothing to play
    EXPECT_FALSE(source->IsPlaying());
}

TEST(MixerTest, MonoClipAtAnotherRateIsResampledToBothChannels) {
    auto mixer = Mixer::Create();
    auto source = mixer->CreateSource();
    source->SetClip(ConstantClip(0.5f, 24000, 1, 24000));  // 1 s at 24 kHz
    source->Play();
    auto out = Render(*mixer, 24000);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    // Time is measured in seconds of sound, not in clip frames: 24000 output frames are 0.5 s, in
    // which 12000 frames of the clip were used.
    EXPECT_DOUBLE_EQ(source->Time(), 0.5);
    Render(*mixer, 24000);
    EXPECT_FALSE(source->IsPlaying());
}

TEST(MixerTest, NullOutputAdvancesAtTheClockPace) {
    auto system = CreateAudioSystem(AudioOutputKind::Null);
    EXPECT_EQ(system->SampleRate(), kRate);
    auto source = system->CreateSource();
    // 72000 frames, which is exactly 90 steps of 48000 / 60 = 800. After 89 steps 800 frames are
    // left, so the source still plays, and the next step uses them up.
    source->SetClip(ConstantClip(0.5f, kRate + kRate / 2));  // 1.5 s
    source->Play();
    for (int frame = 0; frame < 60; ++frame) system->Advance(1.0 / 60);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->Time(), 1.0);  // 60 x 800 frames exactly
    for (int frame = 0; frame < 29; ++frame) system->Advance(1.0 / 60);
    EXPECT_TRUE(source->IsPlaying());
    system->Advance(1.0 / 60);
    EXPECT_FALSE(source->IsPlaying());  // finished on the 90th frame
}

TEST(MixerTest, SdlOutputFallsBackToNullWhenNoDeviceOpens) {
    // Must be set before the system is created, since that is when the driver is chosen.
    test::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    auto system = CreateAudioSystem(AudioOutputKind::Device);
    EXPECT_EQ(system->OutputKind(), AudioOutputKind::Null);
    auto source = system->CreateSource();
    source->SetClip(ConstantClip(0.5f, 4800));
    source->Play();
    // 2400 of the 4800 frames. That the time is exactly 0.05 shows that Advance drives the
    // fallback, whereas a real device would set its own pace.
    system->Advance(0.05);
    EXPECT_DOUBLE_EQ(source->Time(), 0.05);
}

TEST(MixerTest, SpectrumPeaksInTheSineBinAtHalfItsAmplitude) {
    auto mixer = Mixer::Create();
    auto source = mixer->CreateSource();
    constexpr size_t kBins = 64;
    // Bin k holds k * rate / (2 * bins) Hz: 8 * 48000 / 128 = 3000 Hz.
    source->SetClip(SineClip(3000, 1.0, 0.5));
    source->SetVolume(0.8f);
    source->Play();
    Render(*mixer, 4800);
    std::vector<float> bins(kBins);
    source->GetSpectrumData(bins, 0);
    const auto peak = std::max_element(bins.begin(), bins.end()) - bins.begin();
    EXPECT_EQ(peak, 8);
    EXPECT_NEAR(bins[8], 0.4f, 0.01f);  // amplitude 0.8 after volume, halved
    EXPECT_LT(bins[20], 0.01f);

    std::vector<float> large(1024);
    source->GetSpectrumData(large, 1);
    // The same tone with finer bins: 3000 * 2048 / 48000 = 128. Channel 1 has it too, because the
    // clip carries the tone on both sides.
    EXPECT_EQ(std::max_element(large.begin(), large.end()) - large.begin(), 128);
}

TEST(MixerTest, SpectrumIsZeroWhenSilentStoppedOrPausedAndRejectsBadSizes) {
    auto mixer = Mixer::Create();
    auto source = mixer->CreateSource();
    // Filled with ones, so the zeros expected next prove that the call wrote the whole buffer.
    std::vector<float> bins(64, 1.0f);
    source->GetSpectrumData(bins, 0);  // never played
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);

    source->SetClip(ConstantClip(0.0f, 48000));
    source->Play();
    Render(*mixer, 1024);
    source->GetSpectrumData(bins, 0);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);

    source->SetClip(SineClip(3000, 1.0, 1.0));
    source->Play();
    Render(*mixer, 1024);
    source->Pause();
    source->GetSpectrumData(bins, 0);
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);
    // Resumed first, so that the zeros below come from the bad channel and not from the pause.
    source->UnPause();
    source->GetSpectrumData(bins, 5);  // no such channel
    EXPECT_EQ(*std::max_element(bins.begin(), bins.end()), 0.0f);

    // 0 and 32 are smaller than the 64 bins accepted above, 16384 is larger than the 1024 accepted
    // earlier, and 100 lies between them but is not a power of two.
    for (size_t size : {0u, 32u, 100u, 16384u}) {
        std::vector<float> bad(size);
        EXPECT_THROW(source->GetSpectrumData(bad, 0), AudioError) << size;
    }
}

TEST(MixerTest, StreamPlaysWhatIsPushedAndCountsItsClock) {
    auto mixer = Mixer::Create();
    // Room for 100 frames. Push returns how many it took, and the caller has to keep the rest.
    auto stream = mixer->CreateStream(100);
    std::vector<float> chunk(2 * 150, 0.5f);
    EXPECT_EQ(stream->Push(chunk.data(), 150), 100u);  // bounded: the rest is refused
    // Empties the buffer and starts a new clock at 2.0 s under serial 7, which lets a reader tell
    // times from before and after the reset apart.
    stream->Reset(2.0, 7);
    EXPECT_EQ(stream->BufferedFrames(), 0u);
    EXPECT_EQ(stream->Push(chunk.data(), 60), 60u);

    // A paused stream gives silence and uses up nothing: the 60 frames are still there afterwards,
    // as the consumed count confirms.
    EXPECT_EQ(Render(*mixer, 10)[0], 0.0f);  // paused until told otherwise
    stream->SetPaused(false);
    stream->SetVolume(0.5f);
    // Asks for 80 frames with 60 buffered, so frame 59 is the last with sound: 0.5 at half volume
    // is 0.25.
    auto out = Render(*mixer, 80);
    EXPECT_FLOAT_EQ(out[2 * 59], 0.25f);
    EXPECT_EQ(out[2 * 60], 0.0f);  // underrun: silence, and the clock does not move
    const auto clock = stream->Clock();
    EXPECT_TRUE(clock.started);
    EXPECT_EQ(clock.serial, 7u);
    EXPECT_EQ(clock.consumed, 60u);
    // The clock counts frames played, not frames asked for: 2.0 + 60 / 48000 = 2.00125 s, although
    // 80 were rendered.
    EXPECT_DOUBLE_EQ(clock.time, 2.0 + 60.0 / kRate);
}

}  // namespace
}  // namespace sc
