// SPDX-License-Identifier: Apache-2.0
#pragma once
// MixerSource: an audio source of the Mixer (IAudioSource). The main thread controls it; the
// audio thread plays it inside Mixer::Render. All state the two share lives under the mixer's one
// lock. Clips of any rate and of one or two channels are played at the mixer's rate (linear
// interpolation when the rates differ; a mono clip is heard on both channels).
//
// IsPlaying is false while paused and once a non-looping clip has played to its end (the position
// then returns to 0, as after Stop). Volume is clamped to [0, 1]. Changing the clip stops the
// source. GetSpectrumData reads the latest output (after volume); call it on the main thread.
//
// A clip that a capture thread fills (AudioClip::capture) plays live: the source follows the
// writer a short distance behind instead of keeping a position of its own. The distance is one
// output block plus one capture block plus a small margin, whatever the two block sizes are (the
// largest of each seen so far), so that the writer's next block always lands before the mix needs
// it. While the distance stays inside a window around that, the source plays on sample by sample;
// when it leaves the window (the two devices' clocks drift, a block comes late, playback was
// paused) the source jumps back to the distance. A writer that has stopped is not replayed: the
// source goes silent until the writer moves again. The live source's spectrum reads the newest
// captured samples (the same resampling and volume as its output): what the mix plays a block or
// two later is already known, and the voice shows that much sooner.

#include <array>
#include <memory>
#include <vector>

#include "adapters/mixer/MixerVoice.h"
#include "adapters/mixer/Spectrum.h"
#include "ports/Audio.h"

namespace sc {

class Mixer;

class MixerSource final : public IAudioSource, private MixerVoice {
public:
    // Use Mixer::CreateSource.
    explicit MixerSource(std::shared_ptr<Mixer> mixer);
    ~MixerSource() override;

    void SetClip(std::shared_ptr<const AudioClip> clip) override;
    std::shared_ptr<const AudioClip> Clip() const override;
    void SetLoop(bool loop) override;
    bool Loop() const override;
    void Play() override;
    void Pause() override;
    void UnPause() override;
    void Stop() override;
    bool IsPlaying() const override;
    void SetVolume(float volume) override;
    void SetOutputMuted(bool muted) override;
    float Volume() const override;
    double Time() const override;
    // Throws AudioError unless out.size() is a power of two from 64 to 8192. A channel other than
    // 0 or 1 reads as silence. Scale: see Spectrum (a full-scale sine gives about 0.5 in its bin).
    void GetSpectrumData(std::span<float> out, int channel) const override;

    // The latest output history holds enough for the largest spectrum.
    static constexpr size_t kHistoryFrames = 2 * Spectrum::kMaxBins;
    // The live distance's margin over the two blocks, in seconds of the clip.
    static constexpr double kLiveMarginSeconds = 0.002;

    // Live clips: how often the source has jumped back to its distance since Play.
    uint64_t LiveResyncs() const;

private:
    enum class State { Stopped, Playing, Paused };

    void MixLocked(float* out, size_t frames) override;
    void MixLiveLocked(float* out, size_t frames);
    // The clip's sample at absolute frame `frame` of a live ring on `channel` (0 before the start).
    // Frames not yet written (at or past `written`) read as silence.
    float LiveSample(int64_t frame, size_t channel, uint64_t written) const;
    // Copies `count` frames of `channel` from absolute frame `first` into `out` (silence where
    // LiveSample would read it).
    void GatherLive(int64_t first, size_t count, size_t channel, uint64_t written,
                    float* out) const;
    // Fills spectrumInput_ from the newest captured frames.
    void LiveSpectrumInputLocked(size_t channel) const;
    void RestartLocked();

    std::shared_ptr<Mixer> mixer_;

    // Guarded by the mixer's lock.
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    State state_ = State::Stopped;
    float volume_ = 1.0f;
    bool outputMuted_ = false;
    double position_ = 0;                        // in clip frames
    std::array<std::vector<float>, 2> history_;  // per channel, a ring of kHistoryFrames
    size_t historyWrite_ = 0;
    // Live clips (guarded by the mixer's lock): the absolute read position in clip frames (it may
    // start before frame 0, which reads as silence), the largest block need seen, the writer's
    // count at the last jump, and the jumps since Play.
    double liveRead_ = 0;
    double liveNeed_ = 0;
    bool liveSynced_ = false;
    bool liveStalled_ = false;  // the writer stopped: the source is silent
    uint64_t liveJumpWritten_ = 0;
    uint64_t liveResyncs_ = 0;

    // Main thread only (spectrum read-out scratch).
    mutable Spectrum spectrum_;
    mutable std::vector<float> spectrumInput_;
    mutable std::vector<float> liveFrames_;  // the captured frames a live read-out spans
};

}  // namespace sc
