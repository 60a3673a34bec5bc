// SPDX-License-Identifier: Apache-2.0
#include "adapters/mixer/AudioStream.h"

#include <algorithm>
#include <cmath>

#include "adapters/mixer/Mixer.h"

namespace sc {

// Holds a ring of stereo frames that Push fills and MixLocked drains into the mix, and derives a
// clock from the frames drained. Reset empties the ring and begins a new time base, identified by
// its serial. The methods that touch changing state take the mixer's lock themselves, except
// MixLocked, which Render calls with the lock already held.
AudioStream::AudioStream(std::shared_ptr<Mixer> mixer, size_t capacityFrames)
    : mixer_(std::move(mixer)), capacity_(std::max<size_t>(capacityFrames, 1)) {
    ring_.assign(capacity_ * Mixer::kChannels, 0.0f);
    // Last, because Render may call MixLocked from another thread as soon as the voice is listed.
    mixer_->Attach(this);
}

AudioStream::~AudioStream() {
    mixer_->Detach(this);
}

size_t AudioStream::Push(const float* interleaved, size_t frames) {
    std::lock_guard lock(mixer_->Lock());
    // Takes only what fits: with 90 of 100 frames held, a push of 25 returns 10, and the caller
    // still has the other 15.
    const size_t taken = std::min(frames, capacity_ - count_);
    size_t write = (readFrame_ + count_) % capacity_;
    for (size_t f = 0; f < taken; ++f) {
        ring_[2 * write] = interleaved[2 * f];
        ring_[2 * write + 1] = interleaved[2 * f + 1];
        write = write + 1 == capacity_ ? 0 : write + 1;
    }
    count_ += taken;
    return taken;
}

void AudioStream::Reset(double startTime, uint64_t serial) {
    std::lock_guard lock(mixer_->Lock());
    readFrame_ = 0;
    count_ = 0;
    consumed_ = 0;
    startTime_ = startTime;
    serial_ = serial;
    started_ = true;
}

void AudioStream::SetPaused(bool paused) {
    std::lock_guard lock(mixer_->Lock());
    paused_ = paused;
}

void AudioStream::SetVolume(float volume) {
    std::lock_guard lock(mixer_->Lock());
    // NaN is tested first because clamp would let it through.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

float AudioStream::Volume() const {
    std::lock_guard lock(mixer_->Lock());
    return volume_;
}

AudioStream::ClockReading AudioStream::Clock() const {
    std::lock_guard lock(mixer_->Lock());
    // At 48000 Hz, a start time of 2.0 with 24000 frames consumed reads 2.5.
    return {startTime_ + static_cast<double>(consumed_) / mixer_->SampleRate(), consumed_, serial_,
            started_};
}

size_t AudioStream::BufferedFrames() const {
    std::lock_guard lock(mixer_->Lock());
    return count_;
}

void AudioStream::MixLocked(float* out, size_t frames) {
    // Returning before consumed_ changes makes the clock stand still during a pause.
    if (paused_) return;
    // An underrun plays silence and does not move the clock.
    const size_t n = std::min(frames, count_);
    for (size_t f = 0; f < n; ++f) {
        out[2 * f] += ring_[2 * readFrame_] * volume_;
        out[2 * f + 1] += ring_[2 * readFrame_ + 1] * volume_;
        readFrame_ = readFrame_ + 1 == capacity_ ? 0 : readFrame_ + 1;
    }
    count_ -= n;
    consumed_ += n;
}

}  // namespace sc
