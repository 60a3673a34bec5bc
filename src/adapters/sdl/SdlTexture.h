// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlTexture: an ITexture over an SDL_Texture. A texture may outlive the renderer that made it
// (a node can hold its sprite after the host is gone); it then lets SDL's own teardown free the
// pixels instead of touching a destroyed renderer.

#include <memory>

#include "ports/Renderer.h"

struct SDL_Texture;

namespace sc {

class SdlTexture final : public ITexture {
public:
    // Takes ownership of `texture`. `rendererAlive` expires when the renderer is destroyed.
    SdlTexture(SDL_Texture* texture, int width, int height, PixelFormat format,
               std::weak_ptr<const void> rendererAlive);
    ~SdlTexture() override;
    SdlTexture(const SdlTexture&) = delete;
    SdlTexture& operator=(const SdlTexture&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    void UpdateYUV(const uint8_t* y, int yPitch, const uint8_t* u, int uPitch, const uint8_t* v,
                   int vPitch) override;
    void UpdateRGBA(const uint8_t* pixels, int pitch) override;

    SDL_Texture* Raw() const { return texture_; }
    // False once the renderer that made this texture is gone; its pixels are gone with it.
    bool Usable() const { return !rendererAlive_.expired(); }

private:
    SDL_Texture* texture_;
    int width_;
    int height_;
    PixelFormat format_;
    std::weak_ptr<const void> rendererAlive_;
};

}  // namespace sc
