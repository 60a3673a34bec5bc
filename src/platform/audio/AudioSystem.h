#pragma once
// Building the audio system: the mixer with its output. The returned system decodes clips with
// FFmpeg and mixes every source at 48 kHz stereo float.

#include <memory>

#include "platform/Audio.h"

namespace sc {

enum class AudioOutputKind {
    Sdl,   // the SDL audio device pulls the mixer; falls back to Null (with a warning) if it
           // cannot be opened
    Null,  // no device: IAudioSystem::Advance consumes output at the clock's pace
};

std::unique_ptr<IAudioSystem> CreateAudioSystem(AudioOutputKind kind);

}  // namespace sc
