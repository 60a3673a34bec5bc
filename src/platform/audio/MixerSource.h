#pragma once
// MixerSource: an audio source of the Mixer (IAudioSource). The main thread controls it; the
// audio thread plays it inside Mixer::Render. All state the two share lives under the mixer's one
// lock. Clips of any rate and of one or two channels are played at the mixer's rate (linear
// interpolation when the rates differ; a mono clip is heard on both channels).
//
// IsPlaying is false while paused and once a non-looping clip has played to its end (the position
// then returns to 0, as after Stop). Volume is clamped to [0, 1]. Changing the clip stops the
// source. GetSpectrumData reads the latest output (after volume); call it on the main thread.

#include <array>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/audio/MixerVoice.h"
#include "platform/audio/Spectrum.h"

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

private:
    enum class State { Stopped, Playing, Paused };

    void MixLocked(float* out, size_t frames) override;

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

    // Main thread only (spectrum read-out scratch).
    mutable Spectrum spectrum_;
    mutable std::vector<float> spectrumInput_;
};

}  // namespace sc
