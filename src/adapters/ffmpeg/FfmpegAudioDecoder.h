// SPDX-License-Identifier: Apache-2.0
#pragma once
// FfmpegAudioDecoder: decodes a whole sound file (wav, ogg/vorbis, mp3, aac/m4a, ...) with FFmpeg
// and resamples it once, with libswresample, to interleaved float at the given rate and channels.

#include <memory>
#include <string>

#include "ports/Audio.h"

namespace sc {

class FfmpegAudioDecoder {
public:
    // Throws AudioError "PATH: reason" when the file cannot be opened, holds no audio stream, or
    // yields no samples.
    static std::shared_ptr<AudioClip> DecodeFile(const std::string& path, const std::string& name,
                                                 int sampleRate, int channels);
};

}  // namespace sc
