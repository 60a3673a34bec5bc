// SPDX-License-Identifier: Apache-2.0
#pragma once
// A renderer double for the video tests: streaming textures record what is uploaded to them
// (count, pitches, the first luma byte, and optionally a copy of the planes).

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ports/Renderer.h"

namespace sc::test {

// Stands in for a real renderer so that video tests can check what reached a texture without
// drawing. The renderer creates a texture, keeps it in `last` and counts it; the code under test
// then uploads pictures through UpdateYUV, and the test reads the recorded values back through
// `last`. The copyPlanes choice is made once, on the renderer, and passed to each texture it
// creates. Drawing calls do nothing.
class FakeTexture final : public ITexture {
public:
    FakeTexture(int width, int height, PixelFormat format, bool copyPlanes)
        : width_(width), height_(height), format_(format), copyPlanes_(copyPlanes) {}

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    PixelFormat Format() const override { return format_; }
    // Reads the first byte of y and u on each call, so both must be valid even when planes are not
    // copied; v is read only for a copy.
    void UpdateYUV(const uint8_t* y, int yPitch, const uint8_t* u, int uPitch, const uint8_t* v,
                   int vPitch) override {
        ++uploads;
        firstLuma = y[0];
        firstChroma = u[0];
        this->yPitch = yPitch;
        this->uPitch = uPitch;
        this->vPitch = vPitch;
        if (copyPlanes_) {
            // Chroma is halved in both directions and rounded up: a 5x3 picture has 3x2 chroma
            // planes, so the copy takes 15 + 2 * 6 = 27 bytes.
            const int chromaRows = (height_ + 1) / 2;
            const int chromaWidth = (width_ + 1) / 2;
            planes.resize(static_cast<size_t>(width_ * height_ + 2 * chromaWidth * chromaRows));
            uint8_t* out = planes.data();
            // Source rows are a pitch apart but are stored without padding. `out` runs on through
            // the three loops, which leaves Y, U and V back to back in that order.
            for (int r = 0; r < height_; ++r, out += width_)
                std::memcpy(out, y + r * yPitch, width_);
            for (int r = 0; r < chromaRows; ++r, out += chromaWidth)
                std::memcpy(out, u + r * uPitch, chromaWidth);
            for (int r = 0; r < chromaRows; ++r, out += chromaWidth)
                std::memcpy(out, v + r * vPitch, chromaWidth);
        }
    }
    void UpdateRGBA(const uint8_t*, int) override { throw std::logic_error("not a video upload"); }

    int uploads = 0;
    // -1 cannot come from a byte, so it means nothing has been uploaded yet.
    int firstLuma = -1;
    int firstChroma = -1;
    int yPitch = 0, uPitch = 0, vPitch = 0;
    std::vector<uint8_t> planes;

private:
    int width_, height_;
    PixelFormat format_;
    bool copyPlanes_;
};

class FakeRenderer final : public IRenderer {
public:
    explicit FakeRenderer(bool copyPlanes = false) : copyPlanes_(copyPlanes) {}

    std::shared_ptr<ITexture> LoadTexture(const std::string& path) override {
        throw RenderError(path + ": the fake renderer loads no files");
    }
    std::shared_ptr<ITexture> CreateStreamingTexture(int width, int height,
                                                     PixelFormat format) override {
        // Thrown before anything is recorded, so a failed creation leaves `last` and
        // texturesCreated as they were.
        if (failTextures) throw RenderError("no textures today");
        last = std::make_shared<FakeTexture>(width, height, format, copyPlanes_);
        ++texturesCreated;
        return last;
    }
    std::shared_ptr<ITexture> RenderText(const std::string&, const TextStyle&, int) override {
        return nullptr;
    }
    int OutputWidth() const override { return 1920; }
    int OutputHeight() const override { return 1080; }
    void BeginFrame(Color) override {}
    void DrawQuad(const ITexture*, RectF, const Vec2[4], Color) override {}
    void SetClip(RectF) override {}
    void EndFrame() override {}
    void SaveScreenshot(const std::string&) override {}

    // Shares ownership, so a test can still inspect the texture after the player has let go of it.
    // The next creation replaces it.
    std::shared_ptr<FakeTexture> last;
    int texturesCreated = 0;
    bool failTextures = false;

private:
    bool copyPlanes_;
};

}  // namespace sc::test
