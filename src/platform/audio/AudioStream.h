#pragma once
// AudioStream: a streaming voice of the Mixer, used for a video clip's audio track. A producer
// thread (the video decoder) pushes audio already in the mixer's format (interleaved stereo float
// at the mixer's rate) into a bounded ring; the mixer plays it at the stream's volume while the
// stream is not paused. Push never blocks: what does not fit is refused and the producer decides.
//
// The stream's clock is the start time given to the last Reset plus the frames played since,
// divided by the rate. A player follows it to keep its pictures in step with what is heard.
// Every field is guarded by the mixer's one lock; the ring is allocated once, at creation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/audio/MixerVoice.h"

namespace sc {

class Mixer;

class AudioStream final : public IAudioStream, private MixerVoice {
public:
    // Use Mixer::CreateStream. Starts paused, at volume 1.
    AudioStream(std::shared_ptr<Mixer> mixer, size_t capacityFrames);
    ~AudioStream() override;
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Producer: appends up to `frames` frames; returns how many were taken.
    size_t Push(const float* interleaved, size_t frames) override;
    // Producer: drops what is buffered and restarts the clock at `startTime` (after a seek).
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
