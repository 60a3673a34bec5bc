// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/SdlAudioOutput.h"

#include <SDL.h>

#include "base/Log.h"

namespace sc {

namespace {
// Opens the default SDL device in the mix's format and lets SDL's audio thread pull blocks through
// render_. The constructor unpauses the device as its last step, when the fields the callback
// reads are already set, and the destructor closes it before they are destroyed.
constexpr int kDeviceBufferFrames = 1024;
}

SdlAudioOutput::SdlAudioOutput(AudioRenderFn render, int rate, int channels)
    : render_(std::move(render)), channels_(channels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw AudioError(std::string("SDL audio: ") + SDL_GetError());
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = kDeviceBufferFrames;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes, so the callback always
    // sees the mix's format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        // Copied before the quit, which may change SDL's error text. The destructor does not run
        // after a throwing constructor, so the subsystem is released here.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioError("SDL audio device: " + reason);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    driver_ = driver ? driver : "";
    log::Info("Audio output: SDL {} at {} Hz", driver_, want.freq);
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
    SDL_CloseAudioDevice(device_);  // waits for a running callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(user);
    // SDL gives the length in bytes: with two channels a frame takes 8, so 8192 bytes are 1024
    // frames.
    const size_t frames =
        static_cast<size_t>(length) / (sizeof(float) * static_cast<size_t>(self->channels_));
    self->render_(reinterpret_cast<float*>(stream), frames);
}

}  // namespace sc
