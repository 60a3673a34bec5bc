// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "adapters/sdl/FontLookup.h"
#include "adapters/sdl/SdlTexture.h"
#include "base/Log.h"

namespace sc {
namespace {

// Faces differ in many sizes over a text's scale tweens; the cache starts over past this.
constexpr size_t kMaxCachedFonts = 32;

Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Lower-left, lower-right, upper-right, upper-left with sides along the axes (maybe mirrored).
bool IsUpright(const SDL_Vertex v[4]) {
    constexpr float kEps = 1e-3f;
    const auto same = [](float a, float b) { return std::fabs(a - b) < kEps; };
    return same(v[0].position.y, v[1].position.y) && same(v[1].position.x, v[2].position.x) &&
           same(v[2].position.y, v[3].position.y) && same(v[3].position.x, v[0].position.x);
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, FontFiles fonts)
    : renderer_(renderer), fonts_(std::move(fonts)), alive_(std::make_shared<int>(0)) {
    if (!renderer_) throw RenderError("no SDL renderer");
    // Read when each texture is created: scaled sprites are filtered linearly.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // PNG support is set up here, once, so that pictures can then be decoded on several threads.
    IMG_Init(IMG_INIT_PNG);
    if (fonts_.regular.empty() || fonts_.bold.empty()) {
        const FontFiles found = FindCjkFonts();
        if (fonts_.regular.empty()) fonts_.regular = found.regular;
        if (fonts_.bold.empty()) fonts_.bold = found.bold;
    }
    outputHeight_ = OutputHeight();
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SdlRenderer::~SdlRenderer() {
    if (kept_) SDL_DestroyTexture(kept_);
    for (auto& [key, font] : fontCache_) TTF_CloseFont(font);
    fontCache_.clear();
    if (ttfReady_) TTF_Quit();
    alive_.reset();
    SDL_DestroyRenderer(renderer_);
}

std::shared_ptr<ITexture> SdlRenderer::Wrap(SDL_Texture* texture, int w, int h,
                                            PixelFormat format) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return std::make_shared<SdlTexture>(texture, w, h, format, alive_);
}

// Decodes a PNG into an ARGB8888 surface. Sets `error` on failure.
static SDL_Surface* DecodePng(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + ": file not found";
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = path + ": " + IMG_GetError();
        return nullptr;
    }
    // ARGB8888 is the window surface's own layout: the software renderer blends it several
    // times faster than the PNG's RGBA byte order, and GPU renderers take it as it is.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) error = path + ": " + SDL_GetError();
    return surface;
}

namespace {

class SdlDecodedImage final : public DecodedImage {
public:
    SdlDecodedImage(std::string path, SDL_Surface* surface)
        : DecodedImage(std::move(path)), surface(surface) {}
    ~SdlDecodedImage() override { SDL_FreeSurface(surface); }
    SDL_Surface* const surface;
};

}  // namespace

std::unique_ptr<DecodedImage> SdlRenderer::DecodeImage(const std::string& path) {
    // SDL keeps an error message per thread, which a thread it did not start never frees.
    struct ThreadCleanup {
        bool other;
        ~ThreadCleanup() {
            if (other) SDL_TLSCleanup();
        }
    } cleanup{std::this_thread::get_id() != thread_};
    std::string error;
    SDL_Surface* surface = DecodePng(path, error);
    if (!surface) throw RenderError(error);
    return std::make_unique<SdlDecodedImage>(path, surface);
}

std::shared_ptr<ITexture> SdlRenderer::CreateTexture(const DecodedImage& image) {
    const auto* decoded = dynamic_cast<const SdlDecodedImage*>(&image);
    if (!decoded) return LoadTexture(image.Path());
    SDL_Surface* surface = decoded->surface;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!texture) throw RenderError(image.Path() + ": " + SDL_GetError());
    return Wrap(texture, surface->w, surface->h, PixelFormat::RGBA32);
}

std::shared_ptr<ITexture> SdlRenderer::LoadTexture(const std::string& path) {
    return CreateTexture(*DecodeImage(path));
}

std::shared_ptr<ITexture> SdlRenderer::CreateStreamingTexture(int width, int height,
                                                              PixelFormat format) {
    if (width <= 0 || height <= 0) {
        throw RenderError("streaming texture of " + std::to_string(width) + "x" +
                          std::to_string(height) + " pixels");
    }
    const Uint32 sdlFormat =
        format == PixelFormat::IYUV ? SDL_PIXELFORMAT_IYUV : SDL_PIXELFORMAT_RGBA32;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, sdlFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) throw RenderError(std::string("streaming texture: ") + SDL_GetError());
    return Wrap(texture, width, height, format);
}

_TTF_Font* SdlRenderer::FontFor(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = fontCache_.find(key); it != fontCache_.end()) return it->second;
    if (!ttfReady_) {
        if (TTF_Init() != 0) {
            if (!fontErrorLogged_) log::Error("Text is not available: {}", TTF_GetError());
            fontErrorLogged_ = true;
            return nullptr;
        }
        ttfReady_ = true;
    }
    // A missing weight falls back to the other face (synthesised bold for a regular one).
    const std::string& path = bold ? (fonts_.bold.empty() ? fonts_.regular : fonts_.bold)
                                   : (fonts_.regular.empty() ? fonts_.bold : fonts_.regular);
    if (path.empty()) {
        if (!fontErrorLogged_) log::Error("Text is not available: no Nanum font is installed");
        fontErrorLogged_ = true;
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        if (!fontErrorLogged_) log::Error("{}: {}", path, TTF_GetError());
        fontErrorLogged_ = true;
        return nullptr;
    }
    if (bold && fonts_.bold.empty()) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    if (fontCache_.size() >= kMaxCachedFonts) {
        for (auto& [k, f] : fontCache_) TTF_CloseFont(f);
        fontCache_.clear();
    }
    fontCache_.emplace(key, font);
    return font;
}

namespace {

// The rectangle of the pixels a rendered text inks (alpha above zero); empty when it inks none or
// its pixels are not 32-bit.
SDL_Rect InkBounds(SDL_Surface* s) {
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0 || SDL_LockSurface(s) != 0)
        return {0, 0, 0, 0};
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                          static_cast<ptrdiff_t>(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            if ((row[x] & s->format->Amask) == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    SDL_UnlockSurface(s);
    if (x1 < 0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

std::shared_ptr<ITexture> SdlRenderer::RenderText(const std::string& utf8, const TextStyle& style,
                                                  int wrapWidth) {
    if (utf8.empty()) return nullptr;
    const int pixelSize = std::max(1, static_cast<int>(std::lround(style.pixelSize)));
    TTF_Font* font = FontFor(pixelSize, style.bold);
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, style.lineAlign == LineAlign::Centre  ? TTF_WRAPPED_ALIGN_CENTER
                                  : style.lineAlign == LineAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                        : TTF_WRAPPED_ALIGN_LEFT);
    // A wrap length of 0 breaks at newlines only.
    const auto color = [](Color c) {
        return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    };
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), color(style.ink),
                                                          std::max(0, wrapWidth));
    if (!surface) {
        log::Warn("Text \"{}\" could not be rendered: {}", utf8, TTF_GetError());
        return nullptr;
    }
    if (style.outline > 0) {
        // The outline is the same text rendered with a thick stroke; the fill goes on top.
        TTF_SetFontOutline(font, style.outline);
        SDL_Surface* back = TTF_RenderUTF8_Blended_Wrapped(
            font, utf8.c_str(), color(style.outlineColor), std::max(0, wrapWidth));
        TTF_SetFontOutline(font, 0);
        if (back) {
            // The fill goes in the middle of its outline. Where each glyph lands differs between
            // the two (a wrapped surface as wide as the wrap centres each line in it; a stroked
            // glyph grows only right and down), so the two are lined up by what they ink.
            SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_BLEND);
            SDL_Rect at{style.outline, style.outline, surface->w, surface->h};
            const SDL_Rect fill = InkBounds(surface), ring = InkBounds(back);
            if (fill.w > 0 && ring.w > 0) {
                at.x = ring.x + (ring.w - fill.w) / 2 - fill.x;
                at.y = ring.y + (ring.h - fill.h) / 2 - fill.y;
            }
            SDL_BlitSurface(surface, nullptr, back, &at);
            SDL_FreeSurface(surface);
            surface = back;
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    const int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (!texture) {
        log::Warn("Text \"{}\" could not be rendered: {}", utf8, SDL_GetError());
        return nullptr;
    }
    return Wrap(texture, w, h, PixelFormat::RGBA32);
}

int SdlRenderer::OutputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderer::OutputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderer::BeginFrame(Color clear) {
    outputHeight_ = OutputHeight();
    clipEmpty_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b),
                           ToByte(clear.a));
    SDL_RenderClear(renderer_);
}

void SdlRenderer::DrawQuad(const ITexture* texture, RectF src, const Vec2 corners[4], Color tint) {
    if (clipEmpty_) return;
    SDL_Texture* sdlTexture = nullptr;
    float u0 = 0, u1 = 0, vTop = 0, vBottom = 0;
    if (texture) {
        const auto* t = dynamic_cast<const SdlTexture*>(texture);
        if (!t || !t->Usable() || t->Width() <= 0 || t->Height() <= 0) return;
        sdlTexture = t->Raw();
        const float tw = static_cast<float>(t->Width()), th = static_cast<float>(t->Height());
        u0 = src.x / tw, u1 = (src.x + src.w) / tw;
        vTop = src.y / th, vBottom = (src.y + src.h) / th;
    }
    const SDL_Color color{ToByte(tint.r), ToByte(tint.g), ToByte(tint.b), ToByte(tint.a)};
    const float h = static_cast<float>(outputHeight_);
    // Corners are lower-left, lower-right, upper-right, upper-left; the texture's rows run down.
    const std::array<SDL_FPoint, 4> uv = {SDL_FPoint{u0, vBottom}, SDL_FPoint{u1, vBottom},
                                          SDL_FPoint{u1, vTop}, SDL_FPoint{u0, vTop}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = SDL_FPoint{corners[i].x, h - corners[i].y};
        v[i].color = color;
        v[i].tex_coord = uv[i];
    }
    // SDL's software renderer draws an upright rectangle given in this vertex and index order as a
    // filtered copy; anything else goes through its triangle filler, which samples nearest texels
    // and loses the last texel row and column. Mirrored rectangles are reordered to qualify.
    if (IsUpright(v)) {
        if (v[0].position.x > v[1].position.x) std::swap(v[0], v[1]), std::swap(v[3], v[2]);
        if (v[0].position.y < v[3].position.y) std::swap(v[0], v[3]), std::swap(v[1], v[2]);
    }
    static constexpr int kIndices[6] = {0, 1, 3, 1, 2, 3};
    SDL_RenderGeometry(renderer_, sdlTexture, v, 4, kIndices, 6);
}

void SdlRenderer::SetClip(RectF r) {
    clipEmpty_ = false;
    if (r.w <= 0 || r.h <= 0) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const long x0 = std::lround(r.x), x1 = std::lround(r.x + r.w);
    const long top = std::lround(outputHeight_ - (r.y + r.h)),
               bottom = std::lround(outputHeight_ - r.y);
    if (x1 <= x0 || bottom <= top) {
        // SDL reads a zero-sized clip rectangle as no clip at all.
        clipEmpty_ = true;
        return;
    }
    const SDL_Rect rect{static_cast<int>(x0), static_cast<int>(top), static_cast<int>(x1 - x0),
                        static_cast<int>(bottom - top)};
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlRenderer::EndFrame() {
    SDL_RenderPresent(renderer_);
}

bool SdlRenderer::KeepFrameStart() {
    keptValid_ = false;
    // Other renderers draw into buffers that cannot be read back cheaply.
    if (!software_) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    if (!window) return false;
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (format == SDL_PIXELFORMAT_UNKNOWN) return false;
    if (kept_ && (keptWidth_ != w || keptHeight_ != h)) {
        SDL_DestroyTexture(kept_);
        kept_ = nullptr;
    }
    if (!kept_) {
        kept_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!kept_) return false;
        // Copied over the frame as it is: the same pixels, no blending.
        SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
        keptWidth_ = w, keptHeight_ = h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(kept_, nullptr, &pixels, &pitch) != 0) return false;
    const int read = SDL_RenderReadPixels(renderer_, nullptr, format, pixels, pitch);
    SDL_UnlockTexture(kept_);
    keptValid_ = read == 0;
    return keptValid_;
}

bool SdlRenderer::BeginFrameFromKept() {
    if (!keptValid_ || OutputWidth() != keptWidth_ || OutputHeight() != keptHeight_) return false;
    outputHeight_ = keptHeight_;
    clipEmpty_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return SDL_RenderCopy(renderer_, kept_, nullptr, nullptr) == 0;
}

void SdlRenderer::SaveScreenshot(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) throw RenderError(path + ": cannot create the folder: " + ec.message());
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        throw RenderError(path + ": no drawing surface: " + SDL_GetError());
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!surface) throw RenderError(path + ": " + SDL_GetError());
    std::string error;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, surface->pixels,
                             surface->pitch) != 0) {
        error = std::string("cannot read the frame: ") + SDL_GetError();
    } else if (IMG_SavePNG(surface, path.c_str()) != 0) {
        error = std::string("cannot write the PNG: ") + IMG_GetError();
    }
    SDL_FreeSurface(surface);
    if (!error.empty()) throw RenderError(path + ": " + error);
}

}  // namespace sc
