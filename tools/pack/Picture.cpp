// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/Picture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numbers>

namespace sc::pack {
namespace {

// Decodes picture files to RGBA, resizes them and writes them as PNG. DecodePicture chooses the
// decoder from the file's first bytes, not its name; a file too short or unreadable goes to the
// SDL path, which reports the error. FitPicture works out a source box and an output size, and
// Resample filters that box across and then down with weights from MakeTaps. Only the SDL path
// takes a lock, so PNG files can be decoded on several threads at once.
bool IsPng(const std::string& path) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[8] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(reinterpret_cast<char*>(head), sizeof head) &&
           std::memcmp(head, kSignature, sizeof head) == 0;
}

// The first libpng call reads just the header, so the size is checked before the pixel buffer is
// allocated; the second call fills that buffer.
Picture DecodePng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw PictureError(std::string("not a readable PNG file: ") + image.message);
    // Set after the header is read, because that call stores the file's own format here; the
    // pixels are then converted to this one.
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        // libpng frees its state itself when a read fails or finishes; leaving between the two
        // calls has to do it by hand.
        png_image_free(&image);
        throw PictureError("the picture is " + std::to_string(image.width) + "x" +
                           std::to_string(image.height) + " pixels; at most 16384x16384");
    }
    Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
        throw PictureError(std::string("the PNG data is damaged: ") + image.message);
    return picture;
}

// SDL's surface conversions share state between threads: one picture at a time.
Picture DecodeOther(const std::string& path) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) throw PictureError(std::string("not a picture: ") + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the null check, so a failed conversion does not leak the loaded surface.
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) throw PictureError(std::string("cannot convert: ") + SDL_GetError());
    if (rgba->w <= 0 || rgba->h <= 0 || rgba->w > 16384 || rgba->h > 16384) {
        SDL_FreeSurface(rgba);
        throw PictureError("the picture's size is out of range");
    }
    Picture picture(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row, since a surface row may be padded: pitch can exceed w * 4, while Picture
    // rows are packed.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(picture.At(0, y), static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return picture;
}

// The three-lobed Lanczos window: 1 at the centre, about 0.61 at 0.5, practically 0 at other whole
// numbers and negative between 1 and 2. Zero is handled apart because the formula would divide by
// it.
double Lanczos(double x) {
    constexpr double kLobes = 3;
    if (x == 0) return 1;
    if (x <= -kLobes || x >= kLobes) return 0;
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// Weights of one output sample over the input samples [first, first + weights.size()).
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

// Resampling of the span [from, from + length) of an axis of `inSize` samples to `outSize`.
std::vector<Taps> MakeTaps(double from, double length, int inSize, int outSize) {
    const double scale = length / outSize;
    // When shrinking, the filter widens with the scale so that every input sample counts; when
    // enlarging it keeps its natural width. For 300 samples to 100, scale is 3 and support 9:
    // output 50 has its centre at 151.5 and reads inputs 142 to 160.
    const double stretch = std::max(1.0, scale);
    const double support = 3 * stretch;
    std::vector<Taps> taps(outSize);
    for (int o = 0; o < outSize; ++o) {
        const double centre = from + (o + 0.5) * scale;
        // Clipped to the whole axis, not to the span, so a cropped picture's edge still blends
        // with the pixels just outside the crop.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(inSize, static_cast<int>(std::ceil(centre + support)));
        Taps& t = taps[o];
        t.first = lo;
        double sum = 0;
        for (int i = lo; i < hi; ++i) {
            const double w = Lanczos((i + 0.5 - centre) / stretch);
            t.weights.push_back(w);
            sum += w;
        }
        // Makes the weights sum to 1, so a flat area keeps its value even where the picture's edge
        // cut off some taps.
        if (sum != 0)
            for (double& w : t.weights) w /= sum;
    }
    return taps;
}

// Scales the box (x, y, w, h) of `source` to outW x outH.
Picture Resample(const Picture& source, double x, double y, double w, double h, int outW,
                 int outH) {
    // Premultiplied floats, so transparent pixels lend no colour to their neighbours.
    std::vector<float> in(static_cast<size_t>(source.width) * source.height * 4);
    for (size_t p = 0; p < in.size(); p += 4) {
        const float a = source.rgba[p + 3] / 255.0f;
        for (int c = 0; c < 3; ++c) in[p + c] = source.rgba[p + c] * a;
        in[p + 3] = source.rgba[p + 3];
    }
    const std::vector<Taps> across = MakeTaps(x, w, source.width, outW);
    const std::vector<Taps> down = MakeTaps(y, h, source.height, outH);
    // Output width but still source height: the second pass needs every source row its taps may
    // reach.
    std::vector<float> mid(static_cast<size_t>(outW) * source.height * 4);
    for (int row = 0; row < source.height; ++row) {
        for (int o = 0; o < outW; ++o) {
            const Taps& t = across[o];
            float acc[4] = {};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* px = &in[(static_cast<size_t>(row) * source.width + t.first + k) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += static_cast<float>(t.weights[k]) * px[c];
            }
            std::copy(acc, acc + 4, &mid[(static_cast<size_t>(row) * outW + o) * 4]);
        }
    }
    Picture out(outW, outH);
    for (int o = 0; o < outH; ++o) {
        const Taps& t = down[o];
        for (int col = 0; col < outW; ++col) {
            float acc[4] = {};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* px = &mid[((t.first + k) * outW + col) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += static_cast<float>(t.weights[k]) * px[c];
            }
            uint8_t* dst = out.At(col, o);
            // Negative weights can push sums past either end of the range, so alpha and colour are
            // clamped before rounding.
            const float alpha = std::clamp(acc[3], 0.0f, 255.0f);
            dst[3] = static_cast<uint8_t>(std::lround(alpha));
            for (int c = 0; c < 3; ++c) {
                // Undoes the premultiplying: red 200 at alpha 128 was stored as about 100.4, and
                // 100.4 * 255 / 128 gives 200 again. Fully transparent pixels become black.
                const float value = alpha > 0 ? acc[c] * 255.0f / alpha : 0.0f;
                dst[c] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
            }
        }
    }
    return out;
}

}  // namespace

Picture DecodePicture(const std::string& path) {
    return IsPng(path) ? DecodePng(path) : DecodeOther(path);
}

Picture FitPicture(const Picture& source, int width, int height, Fit fit) {
    // Skips the filter, so the pixels stay exact, including colours hidden under zero alpha.
    if (source.width == width && source.height == height) return source;
    const double sw = source.width, sh = source.height;
    if (fit == Fit::Cover) {
        // The largest box of the target's shape, centred.
        double bw = sw, bh = sw * height / width;
        // Full width would need more rows than there are, so the height limits the box. For
        // 400x300 to 200x200, bh starts at 400, and the box becomes 300x300 starting at x = 50.
        if (bh > sh) {
            bh = sh;
            bw = sh * width / height;
        }
        return Resample(source, (sw - bw) / 2, (sh - bh) / 2, bw, bh, width, height);
    }
    const double scale = std::min(width / sw, height / sh);
    // At least one pixel, as a very thin picture could round to none: 1000x1 into 100x100 gives a
    // height of 0.1.
    const int fw = std::clamp(static_cast<int>(std::lround(sw * scale)), 1, width);
    const int fh = std::clamp(static_cast<int>(std::lround(sh * scale)), 1, height);
    const Picture inner = Resample(source, 0, 0, sw, sh, fw, fh);
    Picture out(width, height);
    const int ox = (width - fw) / 2, oy = (height - fh) / 2;
    for (int y = 0; y < fh; ++y)
        std::memcpy(out.At(ox, oy + y), inner.At(0, y), static_cast<size_t>(fw) * 4);
    return out;
}

void SavePng(const Picture& picture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr))
        throw PictureError(path + ": cannot write the PNG file: " + image.message);
}

}  // namespace sc::pack
