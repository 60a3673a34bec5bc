// SPDX-License-Identifier: Apache-2.0
#pragma once
// Renderer port: textures, text rasterisation and quad drawing in screen pixels (y up, origin at
// the lower-left of the window). The SDL adapter implements it; the engine's draw pass calls it.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Types.h"

namespace sc {

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PixelFormat { RGBA32, IYUV };

class ITexture {
public:
    virtual ~ITexture() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual PixelFormat Format() const = 0;
    // Streaming textures only. Planes are uploaded as they are (no conversion on the CPU).
    virtual void UpdateYUV(const uint8_t* y, int yPitch, const uint8_t* u, int uPitch,
                           const uint8_t* v, int vPitch) = 0;
    virtual void UpdateRGBA(const uint8_t* pixels, int pitch) = 0;

    // Pictures that change every frame (a clip's) are uploaded only when they are about to be
    // drawn: `upload` takes the place of one still waiting and runs at the next PrepareToDraw, so
    // a picture nobody draws is never uploaded. An empty function drops the waiting one.
    void UploadWhenDrawn(std::function<void()> upload) { pendingUpload_ = std::move(upload); }
    bool HasPendingUpload() const { return static_cast<bool>(pendingUpload_); }
    // The draw pass calls this for every texture it is about to draw.
    void PrepareToDraw() {
        if (!pendingUpload_) return;
        const std::function<void()> upload = std::move(pendingUpload_);
        pendingUpload_ = nullptr;
        upload();
        ++contentVersion_;
    }
    // Moves on whenever the pixels change, so that a frame showing the texture is drawn again.
    uint64_t ContentVersion() const { return contentVersion_; }

protected:
    void MarkContentChanged() { ++contentVersion_; }

private:
    std::function<void()> pendingUpload_;
    uint64_t contentVersion_ = 0;
};

// How the lines of a wrapped text line up with each other.
enum class LineAlign { Left, Centre, Right };

struct TextStyle {
    float pixelSize = 32;  // glyph height in screen pixels
    bool bold = false;
    Color ink = Color::White();  // the glyphs' own colour (the draw tint multiplies it)
    int outline = 0;             // outline width in pixels; 0 for none
    Color outlineColor = Color::White();
    LineAlign lineAlign = LineAlign::Left;
};

// A picture read from a file and not yet a texture.
class DecodedImage {
public:
    explicit DecodedImage(std::string path) : path_(std::move(path)) {}
    virtual ~DecodedImage() = default;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class IRenderer {
public:
    virtual ~IRenderer() = default;

    // Loads a PNG file. Throws RenderError naming the file when it cannot be read.
    virtual std::shared_ptr<ITexture> LoadTexture(const std::string& path) = 0;
    // LoadTexture in two steps: decoding, which is safe on any thread, so that several pictures
    // can be decoded at once, and making the texture, on the renderer's thread. Both throw
    // RenderError as LoadTexture does. By default decoding only notes the path and the texture
    // is loaded whole in the second step.
    virtual std::unique_ptr<DecodedImage> DecodeImage(const std::string& path) {
        return std::make_unique<DecodedImage>(path);
    }
    virtual std::shared_ptr<ITexture> CreateTexture(const DecodedImage& image) {
        return LoadTexture(image.Path());
    }
    virtual std::shared_ptr<ITexture> CreateStreamingTexture(int width, int height,
                                                             PixelFormat format) = 0;
    // Rasterises UTF-8 text (Hangul included) into a texture, white on transparent, wrapped at
    // `wrapWidth` pixels when it is above 0. Returns null for an empty text.
    virtual std::shared_ptr<ITexture> RenderText(const std::string& utf8, const TextStyle& style,
                                                 int wrapWidth) = 0;

    // Size of the drawing surface in pixels.
    virtual int OutputWidth() const = 0;
    virtual int OutputHeight() const = 0;

    virtual void BeginFrame(Color clear) = 0;
    // Draws the `src` rectangle of `texture` (texture pixels, y down as stored) onto the quad whose
    // corners are given in screen pixels, y up: lower-left, lower-right, upper-right, upper-left.
    // A null texture fills the quad with `tint`.
    virtual void DrawQuad(const ITexture* texture, RectF src, const Vec2 corners[4],
                          Color tint) = 0;
    // Clip later quads to this screen rectangle (y up); an empty rectangle clears the clip.
    virtual void SetClip(RectF screenRect) = 0;
    // Shows the frame.
    virtual void EndFrame() = 0;

    // Frames that begin the same way: KeepFrameStart keeps what has been drawn since BeginFrame
    // as a picture (false when the renderer cannot), and BeginFrameFromKept begins a frame with
    // it, pixel for pixel, in place of BeginFrame and the calls that drew it (false when none is
    // kept). The clip is cleared at the start of either frame. By default nothing is kept.
    virtual bool KeepFrameStart() { return false; }
    virtual bool BeginFrameFromKept() { return false; }

    // Writes what has been drawn since BeginFrame as a PNG file; call it before EndFrame.
    // Throws RenderError on failure.
    virtual void SaveScreenshot(const std::string& path) = 0;
};

}  // namespace sc
