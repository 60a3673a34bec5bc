// SPDX-License-Identifier: Apache-2.0
#include "adapters/mixer/Mixer.h"

#include <algorithm>
#include <cstring>

#include "adapters/mixer/AudioStream.h"
#include "adapters/mixer/MixerSource.h"
#include "adapters/mixer/MixerVoice.h"

namespace sc {

// Sums the registered voices into one stereo buffer and makes new voices bound to this mixer. A
// voice receives a shared pointer to the mixer and registers through Attach, after which Render
// calls it under the lock until Detach. Mixers have to come from here, since shared_from_this
// needs a shared owner.
std::shared_ptr<Mixer> Mixer::Create(int sampleRate) {
    return std::make_shared<Mixer>(PrivateTag{}, sampleRate > 0 ? sampleRate : kSampleRate);
}

Mixer::Mixer(PrivateTag, int sampleRate) : sampleRate_(sampleRate) {
    // Room for a typical scene's voices up front, so most registrations do not reallocate.
    voices_.reserve(32);
}

Mixer::~Mixer() = default;

std::shared_ptr<MixerSource> Mixer::CreateSource() {
    return std::make_shared<MixerSource>(shared_from_this());
}

std::shared_ptr<AudioStream> Mixer::CreateStream(size_t capacityFrames) {
    return std::make_shared<AudioStream>(shared_from_this(), capacityFrames);
}

void Mixer::Attach(MixerVoice* voice) {
    std::lock_guard lock(mutex_);
    voices_.push_back(voice);
}

void Mixer::Detach(MixerVoice* voice) {
    // Waits for a Render in progress, so once Detach returns the voice is no longer being mixed
    // and may be destroyed.
    std::lock_guard lock(mutex_);
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Render(float* out, size_t frames) {
    const size_t count = frames * kChannels;
    // Voices add to the buffer, so it has to start silent.
    std::memset(out, 0, count * sizeof(float));
    {
        std::lock_guard lock(mutex_);
        for (MixerVoice* voice : voices_) voice->MixLocked(out, frames);
    }
    // Clamping the sum instead of each voice lets 0.8 + 0.7 - 0.6 come out as 0.9.
    for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    renderedFrames_.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace sc
