// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerSource.h"

namespace sc {
namespace {

// A muted source (the microphone's monitor) is not heard, but plays on and keeps its spectrum.
TEST(MutedSource, IsNotMixedButKeepsItsTimeAndSpectrum) {
    auto mixer = Mixer::Create();
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = 48000;
    clip->channels = 1;
    // One second of tone peaking at 0.8. The two renders below take 4800 frames each, so playback
    // stays far from the clip's end.
    for (int i = 0; i < 48000; ++i) {
        clip->samples.push_back(
            0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * 750.0 * i / 48000)));
    }
    auto source = mixer->CreateSource();
    source->SetClip(clip);
    source->SetOutputMuted(true);
    source->Play();
    std::vector<float> out(4800 * 2);
    mixer->Render(out.data(), 4800);
    float loudest = 0;
    for (float v : out) loudest = std::max(loudest, std::fabs(v));
    EXPECT_EQ(loudest, 0.0f);
    // 4800 frames at 48000 a second are 0.1 s: the play position must move on although the output
    // was silent.
    EXPECT_NEAR(source->Time(), 0.1, 1e-3);
    std::vector<float> bins(64);
    source->GetSpectrumData(bins, 0);
    EXPECT_GT(*std::max_element(bins.begin(), bins.end()), 0.1f);

    source->SetOutputMuted(false);
    mixer->Render(out.data(), 4800);
    // The maximum carries on from the muted pass, which had to leave it at 0, so a peak above 0.5
    // comes from this render.
    for (float v : out) loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.5f);
}

}  // namespace
}  // namespace sc
