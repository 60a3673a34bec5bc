// SPDX-License-Identifier: Apache-2.0
#include "host/AudioComposition.h"

#include "adapters/ffmpeg/FfmpegAudioDecoder.h"
#include "adapters/sdl/SdlAudioOutput.h"

namespace sc {

// Builds the mixer audio system from a clip decoder and an output opener. The Device kind supplies
// an opener that hands the mixer's render function to a new SDL output; other kinds pass an empty
// opener.
ClipDecoder FfmpegClipDecoder() {
    return [](const std::string& path, const std::string& name, int rate, int channels) {
        return FfmpegAudioDecoder::DecodeFile(path, name, rate, channels);
    };
}

std::unique_ptr<MixerAudioSystem> CreateAudioSystem(AudioOutputKind kind) {
    OutputOpener open;
    if (kind == AudioOutputKind::Device) {
        open = [](AudioRenderFn render, int rate, int channels) {
            return std::make_unique<SdlAudioOutput>(std::move(render), rate, channels);
        };
    }
    return std::make_unique<MixerAudioSystem>(FfmpegClipDecoder(), open);
}

}  // namespace sc
