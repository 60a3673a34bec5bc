// SPDX-License-Identifier: Apache-2.0
#pragma once
// MixerAudioSystem: the IAudioSystem of the application. It owns the Mixer and, when it has one,
// the output device that pulls the mix from its own thread. Without a device, Advance(seconds)
// renders exactly seconds * rate frames (kept whole across calls, so 60 calls of 1/60 s are 48000
// frames) and sources progress and finish as they would with a device. Clips are decoded by the
// decoder it is given, so this adapter links no codec library.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/Audio.h"

namespace sc {

class Mixer;

enum class AudioOutputKind {
    Device,  // an output device pulls the mix; falls back to Null (with a warning) when the
             // device cannot be opened
    Null,    // no device: IAudioSystem::Advance consumes output at the clock's pace
};

// Decodes a whole file into interleaved float at `rate` and `channels`; throws AudioError.
using ClipDecoder = std::function<std::shared_ptr<AudioClip>(
    const std::string& path, const std::string& name, int rate, int channels)>;
// Opens an output device that calls `render` from its own thread; throws AudioError.
using OutputOpener = std::function<std::unique_ptr<IAudioOutputDevice>(AudioRenderFn render,
                                                                       int rate, int channels)>;

class MixerAudioSystem final : public IAudioSystem {
public:
    // Without an opener (or when it fails) the output is Null.
    explicit MixerAudioSystem(ClipDecoder decoder, const OutputOpener& openOutput = nullptr);
    ~MixerAudioSystem() override;

    // Throws AudioError "PATH: reason".
    std::shared_ptr<AudioClip> DecodeClip(const std::string& path,
                                          const std::string& name) override;
    std::shared_ptr<IAudioSource> CreateSource() override;
    std::shared_ptr<IAudioStream> CreateStream(size_t capacityFrames) override;
    void Advance(double seconds) override;
    int SampleRate() const override;

    // The output in use: Null when asked for, or when the device could not be opened.
    AudioOutputKind OutputKind() const {
        return output_ ? AudioOutputKind::Device : AudioOutputKind::Null;
    }
    const std::shared_ptr<Mixer>& GetMixer() const { return mixer_; }

private:
    ClipDecoder decoder_;
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<IAudioOutputDevice> output_;
    double advancedSeconds_ = 0;
    uint64_t advancedFrames_ = 0;
    std::vector<float> scratch_;
};

}  // namespace sc
