// SPDX-License-Identifier: Apache-2.0
#pragma once
// Helpers for tests that draw through the SDL adapter: temporary folders, small PNG files and
// pixel reads from screenshots in y-up screen coordinates.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "base/Types.h"

namespace sc::sdltest {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// True when every channel is within `tolerance` of the expected value.
inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 8) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

// A fresh, empty folder under the system's temporary folder.
inline std::filesystem::path FreshTempDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("sc-sdl-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes a w x h PNG whose pixel (x, row) (row 0 at the top) is colour(x, row).
inline void WritePng(const std::filesystem::path& path, int w, int h,
                     const std::function<SDL_Color(int, int)>& colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    for (int row = 0; row < h; ++row) {
        auto* p = static_cast<Uint8*>(s->pixels) + row * s->pitch;
        for (int x = 0; x < w; ++x) {
            const SDL_Color c = colour(x, row);
            p[x * 4 + 0] = c.r, p[x * 4 + 1] = c.g, p[x * 4 + 2] = c.b, p[x * 4 + 3] = c.a;
        }
    }
    const int rc = IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
    ASSERT_EQ(rc, 0) << IMG_GetError();
}

// A PNG read back as RGB, addressed in screen pixels with y up (y 0 is the bottom row).
class Screenshot {
public:
    explicit Screenshot(const std::filesystem::path& path) {
        SDL_Surface* loaded = IMG_Load(path.string().c_str());
        if (!loaded) {
            ADD_FAILURE() << path << ": " << IMG_GetError();
            return;
        }
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
    }
    ~Screenshot() { SDL_FreeSurface(surface_); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    int Width() const { return surface_ ? surface_->w : 0; }
    int Height() const { return surface_ ? surface_->h : 0; }
    // The pixel whose lower-left corner is (x, y) in y-up screen pixels.
    Rgb At(int x, int y) const {
        if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h)
            return {-1, -1, -1};
        const int row = surface_->h - 1 - y;
        const auto* p = static_cast<const Uint8*>(surface_->pixels) + row * surface_->pitch + x * 3;
        return {p[0], p[1], p[2]};
    }
    Rgb At(Vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }

private:
    SDL_Surface* surface_ = nullptr;
};

}  // namespace sc::sdltest
