// SPDX-License-Identifier: Apache-2.0
#pragma once
// ClipEncoder: re-encodes a clip with the ffmpeg tool into the form the app plays everywhere:
// 640x360 (the picture fitted and padded), 30 fps H.264 constrained baseline, AAC 44.1 kHz stereo
// (silence when the clip has no sound), MP4 with its index first. The flags keep the output the
// same from run to run.

#include <string>

#include "tools/pack/WordVoice.h"

namespace sc::pack {

inline constexpr int kClipWidth = 640;
inline constexpr int kClipHeight = 360;

// Throws ToolError with ffmpeg's last lines.
void EncodeClip(const std::string& ffmpeg, const std::string& source, bool hasAudio,
                const std::string& out);

// "" when `ffmpeg` can encode H.264 (libx264) and AAC; otherwise what it lacks.
std::string MissingEncoders(const std::string& ffmpeg);

}  // namespace sc::pack
