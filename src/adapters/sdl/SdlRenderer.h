// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlRenderer: the renderer port over an SDL_Renderer. Quads arrive in screen pixels with y up and
// are flipped to SDL's y-down space here; everything is drawn with SDL_RenderGeometry and alpha
// blending. Text is rasterised with SDL2_ttf in a Nanum face (Hangul and Latin), one font object
// cached per pixel size and weight. It does not own the window.

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "ports/Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;

namespace sc {

// The font files used for text; empty paths are looked up through fontconfig (FontLookup.h).
struct FontFiles {
    std::string regular{};
    std::string bold{};
};

class SdlRenderer final : public IRenderer {
public:
    // Takes ownership of `renderer`.
    explicit SdlRenderer(SDL_Renderer* renderer, FontFiles fonts = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    std::shared_ptr<ITexture> LoadTexture(const std::string& path) override;
    std::unique_ptr<DecodedImage> DecodeImage(const std::string& path) override;
    std::shared_ptr<ITexture> CreateTexture(const DecodedImage& image) override;
    std::shared_ptr<ITexture> CreateStreamingTexture(int width, int height,
                                                     PixelFormat format) override;
    std::shared_ptr<ITexture> RenderText(const std::string& utf8, const TextStyle& style,
                                         int wrapWidth) override;

    int OutputWidth() const override;
    int OutputHeight() const override;

    void BeginFrame(Color clear) override;
    void DrawQuad(const ITexture* texture, RectF src, const Vec2 corners[4], Color tint) override;
    void SetClip(RectF screenRect) override;
    void EndFrame() override;
    // With SDL's software renderer only: the picture is read back and copied in whole.
    bool KeepFrameStart() override;
    bool BeginFrameFromKept() override;
    void SaveScreenshot(const std::string& path) override;

    SDL_Renderer* Raw() const { return renderer_; }

private:
    _TTF_Font* FontFor(int pixelSize, bool bold);
    std::shared_ptr<ITexture> Wrap(SDL_Texture* texture, int w, int h, PixelFormat format);

    SDL_Renderer* renderer_;
    FontFiles fonts_;
    bool ttfReady_ = false;
    bool clipEmpty_ = false;  // a clip that rounds to no pixel hides every quad
    bool fontErrorLogged_ = false;
    std::map<std::pair<int, bool>, _TTF_Font*> fontCache_;
    int outputHeight_ = 0;  // of the current frame, for the y flip
    bool software_ = false;
    SDL_Texture* kept_ = nullptr;  // KeepFrameStart's picture, in the window's own pixel format
    int keptWidth_ = 0;
    int keptHeight_ = 0;
    bool keptValid_ = false;
    // Expires when this renderer goes; textures check it before freeing themselves.
    std::shared_ptr<const void> alive_;
    const std::thread::id thread_ = std::this_thread::get_id();  // the renderer's own
};

}  // namespace sc
