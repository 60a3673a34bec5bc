// SPDX-License-Identifier: Apache-2.0
#include "adapters/mixer/MixerSource.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "adapters/mixer/Mixer.h"

namespace sc {

// Plays one clip into the mix with linear resampling and keeps what it played for spectrum
// queries. MixLocked, called under the mixer's lock, moves position_ through an ordinary clip, but
// hands a clip with a capture cursor to MixLiveLocked, which follows the writer at a distance.
// Both store the volume-scaled result in history_, even when the output is muted. The control
// methods take the same lock, so changes fall between blocks. GetSpectrumData reads the history
// for ordinary clips and the newest captured frames for live ones.
static_assert((MixerSource::kHistoryFrames & (MixerSource::kHistoryFrames - 1)) == 0,
              "the history ring wraps with a mask");

MixerSource::MixerSource(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {
    for (auto& channel : history_) channel.assign(kHistoryFrames, 0.0f);
    spectrumInput_.reserve(kHistoryFrames);
    // Last: from here on the audio thread may mix this voice.
    mixer_->Attach(this);
}

MixerSource::~MixerSource() {
    mixer_->Detach(this);
}

// Leaves the source stopped at the start, even when given the clip it already holds; Play has to
// follow.
void MixerSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    std::shared_ptr<const AudioClip> old;
    {
        std::lock_guard lock(mixer_->Lock());
        old = std::move(clip_);
        clip_ = std::move(clip);
        state_ = State::Stopped;
        RestartLocked();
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

// The caller holds the lock. Clearing the history keeps earlier sound out of the next spectrum;
// historyWrite_ can stay where it is, since a ring of zeros reads the same from any index.
void MixerSource::RestartLocked() {
    position_ = 0;
    for (auto& channel : history_) std::fill(channel.begin(), channel.end(), 0.0f);
    liveRead_ = 0;
    liveNeed_ = 0;
    liveSynced_ = false;
    liveStalled_ = false;
    liveJumpWritten_ = 0;
    liveResyncs_ = 0;
}

// Starts from the beginning even when paused; UnPause is the way to continue. Without a clip, or
// with an empty one, the source stays stopped.
void MixerSource::Play() {
    std::lock_guard lock(mixer_->Lock());
    RestartLocked();
    state_ = clip_ && !clip_->samples.empty() ? State::Playing : State::Stopped;
}

void MixerSource::Pause() {
    std::lock_guard lock(mixer_->Lock());
    if (state_ == State::Playing) state_ = State::Paused;
}

void MixerSource::UnPause() {
    std::lock_guard lock(mixer_->Lock());
    if (state_ == State::Paused) state_ = State::Playing;
}

void MixerSource::Stop() {
    std::lock_guard lock(mixer_->Lock());
    state_ = State::Stopped;
    position_ = 0;
    liveSynced_ = false;
}

bool MixerSource::IsPlaying() const {
    std::lock_guard lock(mixer_->Lock());
    return state_ == State::Playing;
}

void MixerSource::SetVolume(float volume) {
    std::lock_guard lock(mixer_->Lock());
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

// Unlike volume 0, which also silences the history, muting leaves the spectrum and the playback
// position running.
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
    // position_ counts clip frames, so the clip's rate applies, not the mixer's. For a live clip
    // it is the place within the ring and wraps with it.
    return position_ / clip_->sampleRate;
}

void MixerSource::GetSpectrumData(std::span<float> out, int channel) const {
    if (!Spectrum::IsValidSize(out.size())) {
        throw AudioError("GetSpectrumData: " + std::to_string(out.size()) +
                         " bins; need a power of two from 64 to 8192");
    }
    const size_t count = 2 * out.size();
    {
        std::lock_guard lock(mixer_->Lock());
        if (state_ != State::Playing || channel < 0 || channel > 1) {
            std::fill(out.begin(), out.end(), 0.0f);
            return;
        }
        spectrumInput_.resize(count);
        if (clip_ && clip_->capture) {
            LiveSpectrumInputLocked(static_cast<size_t>(channel));
        } else {
            const auto& ring = history_[static_cast<size_t>(channel)];
            // Oldest first: the last `count` frames written before historyWrite_.
            size_t read = (historyWrite_ + kHistoryFrames - count) & (kHistoryFrames - 1);
            for (size_t i = 0; i < count; ++i) {
                spectrumInput_[i] = ring[read];
                read = (read + 1) & (kHistoryFrames - 1);
            }
        }
    }
    // Runs after the lock is released, so the transform does not hold up the audio thread.
    spectrum_.Compute(spectrumInput_, out);
}

uint64_t MixerSource::LiveResyncs() const {
    std::lock_guard lock(mixer_->Lock());
    return liveResyncs_;
}

// Frames are numbered from the start of the recording and mapped onto the ring by the remainder:
// in a ring of 16000 frames, frame 16005 is at index 5.
float MixerSource::LiveSample(int64_t frame, size_t channel, uint64_t written) const {
    // Before the recording began, or not written yet: silence.
    if (frame < 0 || static_cast<uint64_t>(frame) >= written) return 0.0f;
    const size_t channels = static_cast<size_t>(clip_->channels);
    const uint64_t ringFrames = clip_->samples.size() / channels;
    return clip_
        ->samples[static_cast<size_t>(static_cast<uint64_t>(frame) % ringFrames) * channels +
                  channel];
}

// Gives the same values as LiveSample for `count` consecutive frames, but divides once and then
// steps through the ring. With first -3, count 8 and written 4, `from` is 0 and `to` is 4: three
// zeros, frames 0 to 3, then one zero.
void MixerSource::GatherLive(int64_t first, size_t count, size_t channel, uint64_t written,
                             float* out) const {
    const size_t channels = static_cast<size_t>(clip_->channels);
    const uint64_t ringFrames = clip_->samples.size() / channels;
    // Silence before the recording began and past what has been written.
    const int64_t end = first + static_cast<int64_t>(count);
    const int64_t from = std::clamp<int64_t>(0, first, end);
    // The lower bound `from` keeps the copied range from turning negative. For a window wholly
    // before the recording, both ends equal `end`, and the loop below does not run.
    const int64_t to = std::clamp<int64_t>(static_cast<int64_t>(written), from, end);
    std::fill(out, out + (from - first), 0.0f);
    std::fill(out + (to - first), out + count, 0.0f);
    const float* samples = clip_->samples.data();
    size_t at = static_cast<size_t>(static_cast<uint64_t>(from) % ringFrames);
    for (int64_t f = from; f < to; ++f) {
        out[f - first] = samples[at * channels + channel];
        if (++at == ringFrames) at = 0;
    }
}

// Uses the newest captured frames instead of the playback position, so the spectrum does not lag
// by the distance the mix keeps from the writer. The caller holds the lock and has sized
// spectrumInput_.
void MixerSource::LiveSpectrumInputLocked(size_t channel) const {
    CaptureCursor& cursor = *clip_->capture;
    const uint64_t written = cursor.Written();
    if (liveStalled_ || clip_->channels <= 0 || clip_->sampleRate <= 0 ||
        clip_->samples.size() < static_cast<size_t>(clip_->channels)) {
        std::fill(spectrumInput_.begin(), spectrumInput_.end(), 0.0f);
        return;
    }
    const size_t c = channel < static_cast<size_t>(clip_->channels) ? channel : 0;
    const double step = static_cast<double>(clip_->sampleRate) / mixer_->SampleRate();
    // The mix's resampling of the newest captured frames, ending at the last one written: the
    // frames it spans are gathered once, then interpolated.
    const size_t count = spectrumInput_.size();
    // For 2048 inputs from a 16000 Hz clip in a 48000 Hz mix, step is 1/3 and the oldest point is
    // written - 683.33. Its base is written - 684 and the span is 685, which includes one frame
    // past the newest for the interpolation.
    const double oldest = static_cast<double>(written) - 1 - static_cast<double>(count - 1) * step;
    const double base = std::floor(oldest);
    const auto first = static_cast<int64_t>(base);
    const size_t span = static_cast<size_t>(static_cast<double>(written) - base) + 1;
    liveFrames_.resize(span);
    GatherLive(first, span, c, written, liveFrames_.data());
    // Comes after the ring has been read; the rest works on the gathered copy.
    cursor.AcknowledgeReads();
    double at = oldest - base;
    for (size_t i = 0; i < count; ++i, at += step) {
        const auto i0 = static_cast<size_t>(at);
        const float frac = static_cast<float>(at - static_cast<double>(i0));
        const float a = liveFrames_[i0];
        const float b = liveFrames_[std::min(i0 + 1, span - 1)];
        spectrumInput_[i] = (a + (b - a) * frac) * volume_;
    }
}

// Follows a recording in progress. liveRead_ is a fractional frame number counted from the
// recording's start, not a ring index, so it can be compared directly with the writer's count.
void MixerSource::MixLiveLocked(float* out, size_t frames) {
    CaptureCursor& cursor = *clip_->capture;
    // Read once, so the whole block is judged against the same end of the recording.
    const uint64_t written = cursor.Written();
    const size_t channels = static_cast<size_t>(clip_->channels);
    if (clip_->samples.size() < channels) return;
    const double step = static_cast<double>(clip_->sampleRate) / mixer_->SampleRate();
    // This block reads `need` frames (one more for the interpolation).
    const double need = static_cast<double>(frames) * step + 1;
    // Keeps the largest need since the restart, so the distance does not shrink when block sizes
    // vary.
    liveNeed_ = std::max(liveNeed_, need);
    const double block = std::max<double>(cursor.LargestBlock(), 1);
    const double margin = kLiveMarginSeconds * clip_->sampleRate;
    // Room for the largest read, the largest write and a margin. Mixing 480 frames from 16000 Hz
    // needs 161; with writes of 267 frames the distance is 428 plus the margin.
    const double distance = liveNeed_ + block + margin;
    const double lead = static_cast<double>(written) - liveRead_;
    // Jumps on the first block, when this block would run past the writer, or when the reader has
    // fallen behind by more than the distance plus another block and margin. That slack keeps
    // ordinary jitter from causing jumps.
    if (!liveSynced_ || lead < need || lead > distance + block + margin) {
        // After the writer stops, one more jump may still replay its last frames, because the
        // count has grown since the previous jump. The next shortage finds the count unchanged and
        // ends up here.
        if (liveSynced_ && lead < need && written == liveJumpWritten_) {
            // The writer has not moved since the last jump: silence, not the same frames again.
            liveStalled_ = true;
            for (size_t f = 0; f < frames; ++f) {
                history_[0][historyWrite_] = 0;
                history_[1][historyWrite_] = 0;
                historyWrite_ = (historyWrite_ + 1) & (kHistoryFrames - 1);
            }
            return;
        }
        // The first alignment is not counted as a resync.
        if (liveSynced_) ++liveResyncs_;
        // May be negative early in a recording; LiveSample returns silence for those frames.
        liveRead_ = static_cast<double>(written) - distance;
        liveJumpWritten_ = written;
        liveSynced_ = true;
    }
    liveStalled_ = false;
    const size_t right = channels > 1 ? 1 : 0;
    for (size_t f = 0; f < frames; ++f) {
        // Floor, not truncation, because the position may be negative: -0.25 gives frame -1 and
        // fraction 0.75.
        const double base = std::floor(liveRead_);
        const auto i0 = static_cast<int64_t>(base);
        const float frac = static_cast<float>(liveRead_ - base);
        const float l0 = LiveSample(i0, 0, written);
        const float r0 = LiveSample(i0, right, written);
        const float l = (l0 + (LiveSample(i0 + 1, 0, written) - l0) * frac) * volume_;
        const float r = (r0 + (LiveSample(i0 + 1, right, written) - r0) * frac) * volume_;
        if (!outputMuted_) {
            out[2 * f] += l;
            out[2 * f + 1] += r;
        }
        history_[0][historyWrite_] = l;
        history_[1][historyWrite_] = r;
        historyWrite_ = (historyWrite_ + 1) & (kHistoryFrames - 1);
        liveRead_ += step;
    }
    const double ringFrames = static_cast<double>(clip_->samples.size() / channels);
    // Folded into the ring for Time: frame 16005.5 in a ring of 16000 becomes 5.5.
    position_ = liveRead_ > 0 ? std::fmod(liveRead_, ringFrames) : 0;
    cursor.AcknowledgeReads();
}

void MixerSource::MixLocked(float* out, size_t frames) {
    if (state_ != State::Playing || !clip_ || clip_->channels <= 0 || clip_->sampleRate <= 0) {
        return;
    }
    if (clip_->capture) {
        MixLiveLocked(out, frames);
        return;
    }
    const float* samples = clip_->samples.data();
    const size_t channels = static_cast<size_t>(clip_->channels);
    const size_t clipFrames = clip_->samples.size() / channels;
    // Also covers a clip with fewer samples than one full frame.
    if (clipFrames == 0) {
        state_ = State::Stopped;
        return;
    }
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
        // After the last frame a looping clip blends into its first one, which avoids a step at
        // the seam; otherwise the last frame is held.
        if (i1 >= clipFrames) i1 = loop_ ? 0 : i0;
        const float* a = samples + i0 * channels;
        const float* b = samples + i1 * channels;
        const float l = (a[0] + (b[0] - a[0]) * frac) * volume_;
        const float r = (a[right] + (b[right] - a[right]) * frac) * volume_;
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
                // The rest of the block gets nothing from this voice, and what other voices added
                // there stays.
                return;
            }
            // Keeps the overshoot so the loop stays in time: in a clip of 100 frames, 100.4
            // becomes 0.4. The remainder also handles a step longer than the clip.
            position_ = std::fmod(position_, static_cast<double>(clipFrames));
        }
    }
}

}  // namespace sc
