/*
 * Plays one clip as a voice of the mixer: control calls change the clip, state, position and
 * volume under the mixer's lock, and the mixer calls MixLocked with that lock held to add the next
 * block to its output. MixLocked also writes what it plays, after volume, into a history ring per
 * channel. GetSpectrumData copies the newest part of that ring under the lock and analyses the
 * copy after releasing it. The voice is attached at the end of construction and detached first in
 * destruction, so the mixer does not see it half built.
 */
#include "platform/audio/MixerSource.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/Mixer.h"

namespace sc {

static_assert((MixerSource::kHistoryFrames & (MixerSource::kHistoryFrames - 1)) == 0,
              "the history ring wraps with a mask");

MixerSource::MixerSource(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
    for (auto& channel : history_) channel.assign(kHistoryFrames, 0.0f);
    // Room for the largest request up front, so the resize made under the lock in GetSpectrumData
    // does not allocate while the audio thread waits.
    spectrumInput_.reserve(kHistoryFrames);
    // Last: from here on the audio thread may mix this voice.
    mixer_->Attach(this);
}

MixerSource::~MixerSource() {
    // Must come before the members are destroyed, as the audio thread could otherwise mix a voice
    // whose buffers are gone.
    mixer_->Detach(this);
}

void MixerSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    std::shared_ptr<const AudioClip> old;
    {
        std::lock_guard lock(mixer_->Lock());
        old = std::move(clip_);
        clip_ = std::move(clip);
        state_ = State::Stopped;
        position_ = 0;
    }
    // `old` is released here, outside the lock and off the audio thread.
}

std::shared_ptr<const AudioClip> MixerSource::Clip() const {
    std::lock_guard lock(mixer_->Lock());
    return clip_;
}

void MixerSource::SetLoop(bool loop) {
    std::lock_guard lock(mixer_->Lock());
    loop_ = loop;
}

bool MixerSource::Loop() const {
    std::lock_guard lock(mixer_->Lock());
    return loop_;
}

// Starts from the beginning, even when already playing or paused. The history is cleared so that
// the spectrum does not show sound from before this start. Without a clip, or with an empty one,
// the source ends up stopped.
void MixerSource::Play() {
    std::lock_guard lock(mixer_->Lock());
    position_ = 0;
    for (auto& channel : history_) std::fill(channel.begin(), channel.end(), 0.0f);
    state_ = clip_ && !clip_->samples.empty() ? State::Playing : State::Stopped;
}

void MixerSource::Pause() {
    std::lock_guard lock(mixer_->Lock());
    if (state_ == State::Playing) state_ = State::Paused;
}

void MixerSource::UnPause() {
    std::lock_guard lock(mixer_->Lock());
    // A stopped source stays stopped; Play is needed to start it.
    if (state_ == State::Paused) state_ = State::Playing;
}

void MixerSource::Stop() {
    std::lock_guard lock(mixer_->Lock());
    state_ = State::Stopped;
    position_ = 0;
}

bool MixerSource::IsPlaying() const {
    std::lock_guard lock(mixer_->Lock());
    return state_ == State::Playing;
}

void MixerSource::SetVolume(float volume) {
    std::lock_guard lock(mixer_->Lock());
    // std::clamp passes NaN through, and a NaN volume would spoil the whole mix, so it becomes
    // silence.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void MixerSource::SetOutputMuted(bool muted) {
    std::lock_guard lock(mixer_->Lock());
    outputMuted_ = muted;
}

float MixerSource::Volume() const {
    std::lock_guard lock(mixer_->Lock());
    return volume_;
}

double MixerSource::Time() const {
    std::lock_guard lock(mixer_->Lock());
    if (!clip_ || clip_->sampleRate <= 0) return 0;
    // The position counts clip frames, so the clip's own rate applies: 22050 frames at 44100 Hz
    // are 0.5 s.
    return position_ / clip_->sampleRate;
}

void MixerSource::GetSpectrumData(std::span<float> out, int channel) const {
    if (!Spectrum::IsValidSize(out.size())) {
        throw AudioError("GetSpectrumData: " + std::to_string(out.size()) +
                         " bins; need a power of two from 64 to 8192");
    }
    // The analysis takes two input frames for each output bin: 64 bins need 128 frames.
    const size_t count = 2 * out.size();
    {
        std::lock_guard lock(mixer_->Lock());
        if (state_ != State::Playing || channel < 0 || channel > 1) {
            std::fill(out.begin(), out.end(), 0.0f);
            return;
        }
        const auto& ring = history_[static_cast<size_t>(channel)];
        spectrumInput_.resize(count);
        // Oldest first: the last `count` frames written before historyWrite_.
        size_t read = (historyWrite_ + kHistoryFrames - count) & (kHistoryFrames - 1);
        // With historyWrite_ at 100 and a count of 128, reading starts 28 frames before the ring's
        // end and wraps to 0 for the other 100.
        for (size_t i = 0; i < count; ++i) {
            spectrumInput_[i] = ring[read];
            read = (read + 1) & (kHistoryFrames - 1);
        }
    }
    // Runs outside the lock so the computation does not hold up the audio thread.
    spectrum_.Compute(spectrumInput_, out);
}

// Adds to `out`, which already may hold other voices, and so must not overwrite it. The caller
// holds the mixer's lock.
void MixerSource::MixLocked(float* out, size_t frames) {
    if (state_ != State::Playing || !clip_ || clip_->channels <= 0 || clip_->sampleRate <= 0) {
        return;
    }
    const float* samples = clip_->samples.data();
    const size_t channels = static_cast<size_t>(clip_->channels);
    const size_t clipFrames = clip_->samples.size() / channels;
    if (clipFrames == 0) {
        state_ = State::Stopped;
        return;
    }
    // Clip frames advanced per output frame: a 24000 Hz clip in a 48000 Hz mixer moves by 0.5, so
    // each clip frame spans two output frames.
    const double step = static_cast<double>(clip_->sampleRate) / mixer_->SampleRate();
    const size_t right = channels > 1 ? 1 : 0;
    float* historyLeft = history_[0].data();
    float* historyRight = history_[1].data();

    // A clip replaced by a shorter one between blocks may leave the position past its end.
    if (position_ >= static_cast<double>(clipFrames)) position_ = 0;
    for (size_t f = 0; f < frames; ++f) {
        const size_t i0 = static_cast<size_t>(position_);
        const float frac = static_cast<float>(position_ - static_cast<double>(i0));
        size_t i1 = i0 + 1;
        // The last frame has no successor: a loop blends into frame 0, otherwise the frame blends
        // with itself, which avoids reading past the samples.
        if (i1 >= clipFrames) i1 = loop_ ? 0 : i0;
        const float* a = samples + i0 * channels;
        const float* b = samples + i1 * channels;
        const float l = (a[0] + (b[0] - a[0]) * frac) * volume_;
        const float r = (a[right] + (b[right] - a[right]) * frac) * volume_;
        // Muting skips the output alone; the position and the history still advance, so timing and
        // spectrum go on as if heard.
        if (!outputMuted_) {
            out[2 * f] += l;
            out[2 * f + 1] += r;
        }
        historyLeft[historyWrite_] = l;
        historyRight[historyWrite_] = r;
        historyWrite_ = (historyWrite_ + 1) & (kHistoryFrames - 1);
        position_ += step;
        // Checked right away, so a clip that has played its last frame reports the end at once.
        if (position_ >= static_cast<double>(clipFrames)) {
            if (!loop_) {
                state_ = State::Stopped;
                position_ = 0;
                return;
            }
            // Keeps the overshoot so that loops stay in time: position 100.5 in a 100-frame clip
            // continues at 0.5. The remainder also holds when one step is longer than the clip.
            position_ = std::fmod(position_, static_cast<double>(clipFrames));
        }
    }
}

}  // namespace sc
