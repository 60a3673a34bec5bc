// SPDX-License-Identifier: Apache-2.0
#pragma once
// MixerVoice: one input of the Mixer. The mixer calls MixLocked on the audio thread while it holds
// its lock, so an implementation keeps every field that MixLocked reads under that same lock.

#include <cstddef>

namespace sc {

class MixerVoice {
public:
    virtual ~MixerVoice() = default;
    // Adds `frames` interleaved stereo frames of this voice to `out`.
    virtual void MixLocked(float* out, size_t frames) = 0;
};

}  // namespace sc
