// SPDX-License-Identifier: Apache-2.0
#pragma once
// AudioStream: the Mixer's streaming voice (IAudioStream in platform/Audio.h, which says what a
// stream does), used for a video clip's audio track. Every field is guarded by the mixer's one
// lock; the ring is allocated once, at creation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "adapters/mixer/MixerVoice.h"
#include "ports/Audio.h"

namespace sc {

class Mixer;

class AudioStream final : public IAudioStream, private MixerVoice {
public:
    // Use Mixer::CreateStream. Starts paused, at volume 1.
    AudioStream(std::shared_ptr<Mixer> mixer, size_t capacityFrames);
    ~AudioStream() override;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    size_t Push(const float* interleaved, size_t frames) override;
    void Reset(double startTime, uint64_t serial) override;

    void SetPaused(bool paused) override;
    void SetVolume(float volume) override;
    float Volume() const override;
    ClockReading Clock() const override;
    size_t BufferedFrames() const override;
    size_t CapacityFrames() const override { return capacity_; }

private:
    void MixLocked(float* out, size_t frames) override;

    std::shared_ptr<Mixer> mixer_;
    const size_t capacity_;
    // Guarded by the mixer's lock.
    std::vector<float> ring_;  // capacity_ interleaved stereo frames
    size_t readFrame_ = 0;
    size_t count_ = 0;
    uint64_t consumed_ = 0;
    double startTime_ = 0;
    uint64_t serial_ = 0;
    bool started_ = false;
    bool paused_ = true;
    float volume_ = 1.0f;
};

}  // namespace sc
