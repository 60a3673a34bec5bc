// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlAudioOutput: the SDL audio device (float at the mix's rate and channels; SDL converts if the
// hardware wants otherwise). Its callback, on SDL's audio thread, pulls the mix through the
// render function it is given. Destroying it closes the device, after which the callback no
// longer runs.

#include <cstdint>
#include <memory>
#include <string>

#include "ports/Audio.h"

namespace sc {

class SdlAudioOutput final : public IAudioOutputDevice {
public:
    // Opens the default output device and starts it. Throws AudioError when it cannot.
    SdlAudioOutput(AudioRenderFn render, int rate, int channels);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    const std::string& DriverName() const override { return driver_; }

private:
    static void Callback(void* user, uint8_t* stream, int length);

    AudioRenderFn render_;
    int channels_;
    uint32_t device_ = 0;
    std::string driver_;
};

}  // namespace sc
