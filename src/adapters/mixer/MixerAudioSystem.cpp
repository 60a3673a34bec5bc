// SPDX-License-Identifier: Apache-2.0
#include "adapters/mixer/MixerAudioSystem.h"

#include <cmath>

#include "adapters/mixer/AudioStream.h"
#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerSource.h"
#include "base/Log.h"

namespace sc {

namespace {
// Joins a clip decoder, a mixer and an optional output device into one audio system. The
// constructor settles who pulls the mix: an opened device renders through its callback, otherwise
// Advance renders in chunks into a scratch buffer whose content is discarded. Advance does nothing
// while there is a device, so voices are not consumed twice.
constexpr size_t kAdvanceChunkFrames = 1024;
}

MixerAudioSystem::MixerAudioSystem(ClipDecoder decoder, const OutputOpener& openOutput)
    : decoder_(std::move(decoder)), mixer_(Mixer::Create()) {
    if (openOutput) {
        try {
            // The device holds the mixer alive while its thread may still render.
            output_ = openOutput(
                [mixer = mixer_](float* out, size_t frames) { mixer->Render(out, frames); },
                mixer_->SampleRate(), Mixer::kChannels);
        } catch (const AudioError& e) {
            // An AudioError is not fatal: output_ stays empty, which selects the null output from
            // here on.
            log::Warn("No audio device ({}); sound goes to the null output", e.what());
        }
    }
    if (!output_) scratch_.resize(kAdvanceChunkFrames * Mixer::kChannels);
}

// The device stops pulling (and its thread ends) before the mixer goes.
MixerAudioSystem::~MixerAudioSystem() {
    output_.reset();
}

std::shared_ptr<AudioClip> MixerAudioSystem::DecodeClip(const std::string& path,
                                                        const std::string& name) {
    // Calling an empty std::function would throw std::bad_function_call instead of the AudioError
    // callers expect.
    if (!decoder_) throw AudioError(path + ": no decoder");
    return decoder_(path, name, mixer_->SampleRate(), Mixer::kChannels);
}

std::shared_ptr<IAudioSource> MixerAudioSystem::CreateSource() {
    return mixer_->CreateSource();
}

void MixerAudioSystem::Advance(double seconds) {
    if (output_ || !(seconds > 0) || !std::isfinite(seconds)) return;
    advancedSeconds_ += seconds;
    // Rounding the total keeps fractions from getting lost: steps of 1/144 s at 48000 Hz reach
    // 333, 667 and 1000 frames.
    const auto target =
        static_cast<uint64_t>(std::llround(advancedSeconds_ * mixer_->SampleRate()));
    while (advancedFrames_ < target) {
        // The scratch buffer holds one chunk, so 2500 frames due are rendered as 1024, 1024 and
        // 452.
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(target - advancedFrames_, kAdvanceChunkFrames));
        mixer_->Render(scratch_.data(), n);
        advancedFrames_ += n;
    }
}

std::shared_ptr<IAudioStream> MixerAudioSystem::CreateStream(size_t capacityFrames) {
    return mixer_->CreateStream(capacityFrames);
}

int MixerAudioSystem::SampleRate() const {
    return mixer_->SampleRate();
}

}  // namespace sc
