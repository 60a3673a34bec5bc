// SPDX-License-Identifier: Apache-2.0
#pragma once
// The application's audio, composed from its adapters: the mixer, FFmpeg as the decoder of every
// clip, and SDL's audio device as the output (or none: headless runs advance the mixer by the
// clock).

#include <memory>

#include "adapters/mixer/MixerAudioSystem.h"

namespace sc {

// FFmpeg's decoder of whole sound files, for the mixer and the file microphone.
ClipDecoder FfmpegClipDecoder();

// `Device` opens SDL's default output; when it cannot, the system falls back to the null output
// with one warning.
std::unique_ptr<MixerAudioSystem> CreateAudioSystem(AudioOutputKind kind);

}  // namespace sc
