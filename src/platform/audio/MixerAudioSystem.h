#pragma once
// MixerAudioSystem: the IAudioSystem of the application. It owns the Mixer and its output: the
// SDL device, which pulls the mix from its own thread, or none, in which case Advance(seconds)
// renders exactly seconds * rate frames (kept whole across calls, so 60 calls of 1/60 s are
// 48000 frames) and sources progress and finish as they would with a device.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/audio/AudioSystem.h"

namespace sc {

class Mixer;
class SdlAudioOutput;

class MixerAudioSystem final : public IAudioSystem {
public:
    explicit MixerAudioSystem(AudioOutputKind kind);
    ~MixerAudioSystem() override;

    // Throws AudioError "PATH: reason".
    std::shared_ptr<AudioClip> DecodeClip(const std::string& path,
                                          const std::string& name) override;
    std::shared_ptr<IAudioSource> CreateSource() override;
    void Advance(double seconds) override;
    int SampleRate() const override;

    // The output in use: Null when asked for, or when the device could not be opened.
    AudioOutputKind OutputKind() const {
        return output_ ? AudioOutputKind::Sdl : AudioOutputKind::Null;
    }
    const std::shared_ptr<Mixer>& GetMixer() const { return mixer_; }

private:
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<SdlAudioOutput> output_;
    double advancedSeconds_ = 0;
    uint64_t advancedFrames_ = 0;
    std::vector<float> scratch_;
};

}  // namespace sc
