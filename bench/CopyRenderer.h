// SPDX-License-Identifier: Apache-2.0
#pragma once
// A renderer for measuring decoding and upload: its streaming textures copy each picture's planes
// into memory, as an upload to a texture does, and nothing is drawn. Shared by the media
// benchmarks and the decode driver (bench/tools/PlayClip.cpp).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ports/Renderer.h"

namespace sc::bench {

// Stands in for a real renderer so that a decoder's pictures have somewhere to go at the price of
// a memory copy. The renderer hands out textures, and each texture packs the planes it is given
// into one buffer of its own and counts the upload. Loading and text yield null, and the drawing
// calls do nothing.
class CopyTexture final : public ITexture {
public:
    // The extra w + h leaves room for chroma rounded up at odd sizes: 5x3 needs 15 + 2 * (3 * 2) =
    // 27 bytes and gets 22 + 8 = 30.
    CopyTexture(int w, int h) : w_(w), h_(h), planes_(static_cast<size_t>(w * h * 3 / 2 + w + h)) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    PixelFormat Format() const override { return PixelFormat::IYUV; }
    void UpdateYUV(const uint8_t* y, int yPitch, const uint8_t* u, int uPitch, const uint8_t* v,
                   int vPitch) override {
        uint8_t* out = planes_.data();
        const int cw = (w_ + 1) / 2;
        const int ch = (h_ + 1) / 2;
        // Source rows are a pitch apart but land back to back, so row padding is dropped; `out`
        // runs on from Y into U, then V.
        for (int r = 0; r < h_; ++r, out += w_) std::memcpy(out, y + r * yPitch, w_);
        for (int r = 0; r < ch; ++r, out += cw) std::memcpy(out, u + r * uPitch, cw);
        for (int r = 0; r < ch; ++r, out += cw) std::memcpy(out, v + r * vPitch, cw);
        ++uploads;
    }
    void UpdateRGBA(const uint8_t*, int) override {}
    const uint8_t* Planes() const { return planes_.data(); }
    long uploads = 0;

private:
    int w_, h_;
    std::vector<uint8_t> planes_;
};

class CopyRenderer final : public IRenderer {
public:
    CopyRenderer(int width, int height) : width_(width), height_(height) {}
    std::shared_ptr<ITexture> LoadTexture(const std::string&) override { return nullptr; }
    // The requested format is ignored: the texture reports IYUV whatever is asked for.
    std::shared_ptr<ITexture> CreateStreamingTexture(int w, int h, PixelFormat) override {
        return std::make_shared<CopyTexture>(w, h);
    }
    std::shared_ptr<ITexture> RenderText(const std::string&, const TextStyle&, int) override {
        return nullptr;
    }
    int OutputWidth() const override { return width_; }
    int OutputHeight() const override { return height_; }
    void BeginFrame(Color) override {}
    void DrawQuad(const ITexture*, RectF, const Vec2[4], Color) override {}
    void SetClip(RectF) override {}
    void EndFrame() override {}
    void SaveScreenshot(const std::string&) override {}

private:
    int width_, height_;
};

}  // namespace sc::bench
