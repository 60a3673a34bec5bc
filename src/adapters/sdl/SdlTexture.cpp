// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/SdlTexture.h"

#include <SDL.h>

#include <string>

namespace sc {

// Holds a weak reference to the renderer's life token, so the texture never prolongs the
// renderer's life and can ask before each SDL call whether the renderer still exists.
SdlTexture::SdlTexture(SDL_Texture* texture, int width, int height, PixelFormat format,
                       std::weak_ptr<const void> rendererAlive)
    : texture_(texture),
      width_(width),
      height_(height),
      format_(format),
      rendererAlive_(std::move(rendererAlive)) {}

SdlTexture::~SdlTexture() {
    // SDL_DestroyRenderer has already freed the textures of a destroyed renderer.
    if (texture_ && !rendererAlive_.expired()) SDL_DestroyTexture(texture_);
}

void SdlTexture::UpdateYUV(const uint8_t* y, int yPitch, const uint8_t* u, int uPitch,
                           const uint8_t* v, int vPitch) {
    // Checked ahead of the renderer test, so a wrong format throws even when the renderer is
    // already gone.
    if (format_ != PixelFormat::IYUV) throw RenderError("UpdateYUV on a texture that is not IYUV");
    // With the renderer gone there is nothing to upload to, so the update is dropped without an
    // error.
    if (rendererAlive_.expired()) return;
    if (SDL_UpdateYUVTexture(texture_, nullptr, y, yPitch, u, uPitch, v, vPitch) != 0) {
        throw RenderError(std::string("YUV texture upload failed: ") + SDL_GetError());
    }
    // Reached only after a successful upload; a failed one throws first and marks no change.
    MarkContentChanged();
}

void SdlTexture::UpdateRGBA(const uint8_t* pixels, int pitch) {
    if (format_ != PixelFormat::RGBA32)
        throw RenderError("UpdateRGBA on a texture that is not RGBA32");
    if (rendererAlive_.expired()) return;
    if (SDL_UpdateTexture(texture_, nullptr, pixels, pitch) != 0) {
        throw RenderError(std::string("RGBA texture upload failed: ") + SDL_GetError());
    }
    MarkContentChanged();
}

}  // namespace sc
