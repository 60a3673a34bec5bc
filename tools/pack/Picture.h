// SPDX-License-Identifier: Apache-2.0
#pragma once
// Picture: an RGBA picture in memory; decoding any picture file SDL_image reads (PNG through
// libpng), scaling to a card's size with a Lanczos filter, and writing PNG files.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pack/Manifest.h"

namespace sc::pack {

class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel, not premultiplied

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* At(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* At(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

// Throws PictureError with the reason (the caller names the file).
Picture DecodePicture(const std::string& path);
// `source` at width x height: unchanged when it already has that size; otherwise scaled with
// premultiplied alpha, either to cover the size (cropping the overhang equally on both sides) or
// to fit inside it (centred on transparent pixels).
Picture FitPicture(const Picture& source, int width, int height, Fit fit);
// Throws PictureError.
void SavePng(const Picture& picture, const std::string& path);

}  // namespace sc::pack
