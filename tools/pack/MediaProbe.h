// SPDX-License-Identifier: Apache-2.0
#pragma once
// MediaProbe: what FFmpeg finds in a clip or sound file, the way the app's player opens it.

#include <stdexcept>
#include <string>

namespace sc::pack {

class ProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MediaInfo {
    std::string container;  // FFmpeg's format names, "mov,mp4,m4a,3gp,3g2,mj2"
    bool hasVideo = false;  // a video stream FFmpeg can decode (cover pictures do not count)
    bool hasAudio = false;  // an audio stream FFmpeg can decode
    std::string videoCodec;
    int width = 0, height = 0;
    double seconds = 0;
};

// Throws ProbeError with the reason when FFmpeg cannot open the file.
MediaInfo ProbeMedia(const std::string& path);

}  // namespace sc::pack
