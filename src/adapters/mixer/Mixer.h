// SPDX-License-Identifier: Apache-2.0
#pragma once
// Mixer: sums every audio source and streaming voice into one interleaved stereo float output at
// 48 kHz. An output (the SDL device, or Advance in headless runs) pulls it through Render.
//
// One mutex guards the voice list and every field the audio thread reads; Render holds it while
// mixing. Voices register themselves when created and unregister when destroyed, so the audio
// thread never owns (or frees) a voice. Render allocates nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ports/Audio.h"

namespace sc {

class MixerVoice;
class MixerSource;
class AudioStream;

class Mixer : public std::enable_shared_from_this<Mixer> {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = kMixChannels;

    static std::shared_ptr<Mixer> Create(int sampleRate = kSampleRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::shared_ptr<MixerSource> CreateSource();
    // A streaming voice whose ring holds `capacityFrames` frames (see AudioStream).
    std::shared_ptr<AudioStream> CreateStream(size_t capacityFrames);

    // Audio thread (or Advance): writes `frames` interleaved stereo frames, clamped to [-1, 1].
    void Render(float* out, size_t frames);

    int SampleRate() const { return sampleRate_; }
    uint64_t RenderedFrames() const { return renderedFrames_.load(std::memory_order_relaxed); }

private:
    struct PrivateTag {};

public:
    Mixer(PrivateTag, int sampleRate);

private:
    friend class MixerSource;
    friend class AudioStream;

    void Attach(MixerVoice* voice);
    void Detach(MixerVoice* voice);
    std::mutex& Lock() const { return mutex_; }

    int sampleRate_;
    mutable std::mutex mutex_;
    std::vector<MixerVoice*> voices_;  // guarded by mutex_
    std::atomic<uint64_t> renderedFrames_{0};
};

}  // namespace sc
