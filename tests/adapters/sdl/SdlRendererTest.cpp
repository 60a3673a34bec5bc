// SPDX-License-Identifier: Apache-2.0
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "adapters/sdl/FontLookup.h"
#include "adapters/sdl/SdlHost.h"
#include "adapters/sdl/SdlRenderer.h"
#include "adapters/sdl/SdlTestSupport.h"

namespace sc {
namespace {

using sdltest::Near;
using sdltest::Rgb;
using sdltest::Screenshot;

// Draws through a headless SDL host and checks the pixels that come out. A test loads or creates
// textures, calls BeginFrame, draws quads in y-up screen pixels, and calls Shoot, which saves the
// frame, ends it and hands back the picture for reading with At. At is y-up as well, so a probe
// uses the same coordinates as the quad it looks at, while rows inside a PNG or a source rectangle
// run down. The fixture keeps the host, its renderer and a temporary folder together for one test;
// the last test manages without it, because it has to destroy the host early.
constexpr int kW = 320, kH = 180;
constexpr Color kClear{0, 0, 0.5f, 1};
// Must follow kClear: 0.5 of 255 is 127.5, so blue reads as 127 or 128, and the tolerance of 8 in
// Near takes either.
constexpr Rgb kClearRgb{0, 0, 128};

// Corners of an axis-aligned screen rectangle (y up) in the port's order.
std::array<Vec2, 4> Quad(float x, float y, float w, float h) {
    // Counter-clockwise from the lower left: Quad(10, 10, 40, 20) gives (10, 10), (50, 10), (50,
    // 30), (10, 30).
    return {Vec2{x, y}, Vec2{x + w, y}, Vec2{x + w, y + h}, Vec2{x, y + h}};
}

class SdlRendererTest : public ::testing::Test {
protected:
    SdlRendererTest()
        : host({.headless = true, .width = kW, .height = kH}), r(host.GetSdlRenderer()) {
        // Named after the running test, so tests that run side by side do not empty each other's
        // folder.
        dir =
            sdltest::FreshTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    ~SdlRendererTest() override { std::filesystem::remove_all(dir); }

    // Writes the frame drawn so far and reads it back.
    std::unique_ptr<Screenshot> Shoot() {
        const auto path = dir / "shots" / "frame.png";  // the sub-folder does not exist yet
        // The picture is taken while the frame is still open. EndFrame then closes it, so that a
        // test can begin another one, as the outline test does for its four cases.
        r.SaveScreenshot(path.string());
        r.EndFrame();
        return std::make_unique<Screenshot>(path);
    }

    // Must stay declared before r: members are initialised in this order, and r is a reference
    // obtained from the host.
    SdlHost host;
    SdlRenderer& r;
    std::filesystem::path dir;
};

TEST_F(SdlRendererTest, QuadsLandWhereTheirYUpCornersSay) {
    // 8x8 page: top-left green, top-right blue, bottom-left yellow, bottom-right white (rows run
    // down).
    sdltest::WritePng(dir / "page.png", 8, 8, [](int x, int row) {
        if (row < 4) return x < 4 ? SDL_Color{0, 255, 0, 255} : SDL_Color{0, 0, 255, 255};
        return x < 4 ? SDL_Color{255, 255, 0, 255} : SDL_Color{255, 255, 255, 255};
    });
    const auto page = r.LoadTexture((dir / "page.png").string());
    ASSERT_EQ(page->Width(), 8);
    ASSERT_EQ(page->Height(), 8);

    r.BeginFrame(kClear);
    r.DrawQuad(nullptr, {}, Quad(10, 10, 40, 20).data(), {1, 0, 0, 1});
    // Red and green become half of 255, about 128; blue is half of 255 plus half of the clear
    // colour's 128, about 191.
    r.DrawQuad(nullptr, {}, Quad(10, 100, 40, 40).data(), {1, 1, 1, 0.5f});
    // The 8-pixel page grows to 40 pixels, so a quarter covers 20 x 20 and the probes 10 pixels in
    // from the edges sit at its centre, away from any blending along the seams.
    r.DrawQuad(page.get(), {0, 0, 8, 8}, Quad(100, 100, 40, 40).data(), Color::White());
    // The bottom-right quarter of the page only, tinted red.
    r.DrawQuad(page.get(), {4, 4, 4, 4}, Quad(200, 20, 40, 40).data(), {1, 0, 0, 1});
    // Mirrored left to right, as a card turned past a quarter turn about y is.
    const std::array<Vec2, 4> mirrored = {Vec2{290, 100}, Vec2{250, 100}, Vec2{250, 140},
                                          Vec2{290, 140}};
    // The page's lower-left corner goes to x 290 and its lower right to x 250. That also reverses
    // the winding, so a renderer that dropped back faces would show the clear colour here.
    r.DrawQuad(page.get(), {0, 0, 8, 8}, mirrored.data(), Color::White());
    const auto shot = Shoot();

    ASSERT_EQ(shot->Width(), kW);
    ASSERT_EQ(shot->Height(), kH);
    EXPECT_TRUE(Near(shot->At(30, 20), {255, 0, 0})) << "solid quad near the bottom";
    // With y running down, the red quad at 10 to 30 would appear at 150 to 170, and this probe at
    // 160 would hit it.
    EXPECT_TRUE(Near(shot->At(30, kH - 20), kClearRgb)) << "nothing at the mirrored place";
    EXPECT_TRUE(Near(shot->At(30, 120), {128, 128, 191}))
        << "half-transparent white over the clear colour";
    EXPECT_TRUE(Near(shot->At(110, 130), {0, 255, 0}))
        << "page top-left shows at the quad's upper-left";
    EXPECT_TRUE(Near(shot->At(130, 130), {0, 0, 255}));
    EXPECT_TRUE(Near(shot->At(110, 110), {255, 255, 0}));
    EXPECT_TRUE(Near(shot->At(130, 110), {255, 255, 255}));
    EXPECT_TRUE(Near(shot->At(205, 25), {255, 0, 0})) << "source rectangle and tint";
    // Tells the chosen quarter from the whole page: the page's upper right is blue, which the red
    // tint would turn black.
    EXPECT_TRUE(Near(shot->At(235, 55), {255, 0, 0}));
    EXPECT_TRUE(Near(shot->At(255, 135), {0, 0, 255}))
        << "mirrored: the page's right side on the left";
    EXPECT_TRUE(Near(shot->At(285, 135), {0, 255, 0}));
    EXPECT_TRUE(Near(shot->At(285, 105), {255, 255, 0}));
}

TEST_F(SdlRendererTest, ClipRectangleIsInYUpPixelsAndAnEmptyOneClears) {
    r.BeginFrame(kClear);
    r.SetClip({0, 0, kW / 2.0f, kH / 2.0f});  // the lower-left quarter
    r.DrawQuad(nullptr, {}, Quad(0, 0, kW, kH).data(), {1, 0, 0, 1});
    r.SetClip({10, 10, 0.3f, 0.3f});  // rounds to no pixel: hides, does not unclip
    r.DrawQuad(nullptr, {}, Quad(0, 0, kW, kH).data(), {0, 1, 0, 1});
    // Ends clipping altogether. Were either earlier rectangle still in force, the white square in
    // the upper-right corner would not show.
    r.SetClip({});
    r.DrawQuad(nullptr, {}, Quad(kW - 20, kH - 20, 20, 20).data(), {1, 1, 1, 1});
    const auto shot = Shoot();

    // This is the pixel where the tiny clip starts. It would be green had that clip been widened
    // to one pixel or taken as no clip.
    EXPECT_TRUE(Near(shot->At(10, 10), {255, 0, 0}));
    // The clip covers x 0 to 159 and y 0 to 89, so (159, 89) is its last pixel. The next two
    // probes, at x 161 and y 91, leave one pixel of slack beyond the edge.
    EXPECT_TRUE(Near(shot->At(kW / 2 - 1, kH / 2 - 1), {255, 0, 0}));
    EXPECT_TRUE(Near(shot->At(kW / 2 + 1, 10), kClearRgb));
    EXPECT_TRUE(Near(shot->At(10, kH / 2 + 1), kClearRgb));
    EXPECT_TRUE(Near(shot->At(kW - 10, kH - 10), {255, 255, 255})) << "the clip was cleared";
}

TEST_F(SdlRendererTest, TextRendersHangulWhiteAndWraps) {
    // Empty text yields a null texture rather than an error, so callers have to check before
    // drawing.
    EXPECT_EQ(r.RenderText("", {32, true}, 0), nullptr);

    const FontFiles fonts = FindCjkFonts();
    ASSERT_FALSE(fonts.bold.empty());
    EXPECT_FALSE(fonts.regular.empty());
    // SDL_ttf counts its initialisations, so this call and the TTF_Quit below cancel out and leave
    // any other use of the library in the process running.
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont(fonts.bold.c_str(), 32);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(TTF_GlyphIsProvided32(font, U'안')) << fonts.bold << " has no Hangul";
    TTF_CloseFont(font);
    TTF_Quit();

    const auto line = r.RenderText("안녕 Hello", {32, true}, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->Width(), 100);
    EXPECT_GT(line->Height(), 20);
    // One copy of the phrase is over 100 pixels wide in bold, so three copies in a box of 120
    // should need at least three lines.
    const auto wrapped = r.RenderText("안녕 Hello 안녕 Hello 안녕 Hello", {32, false}, 120);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_LE(wrapped->Width(), 120);
    EXPECT_GT(wrapped->Height(), 2 * line->Height());

    r.BeginFrame({0, 0, 0, 1});
    const float w = static_cast<float>(line->Width()), h = static_cast<float>(line->Height());
    // Drawn at its own size from the origin, so the text's width and height serve as the bounds of
    // the pixel count below.
    r.DrawQuad(line.get(), {0, 0, w, h}, Quad(0, 0, w, h).data(), Color::White());
    const auto shot = Shoot();
    int white = 0;
    for (int y = 0; y < line->Height(); ++y) {
        for (int x = 0; x < line->Width(); ++x)
            white += shot->At(x, y).r > 200 && shot->At(x, y).b > 200;
    }
    EXPECT_GT(white, 100) << "the glyphs are drawn white";
}

// An outlined text's fill sits in the middle of its outline, as every label draws it: wrapped in
// a box wider than the text (each line centred in it) or not, lined up left, centred or right.
TEST_F(SdlRendererTest, AnOutlineRingsItsTextEvenlyOnEverySide) {
    struct Case {
        int wrap;
        LineAlign align;
    };
    for (const Case c : {Case{0, LineAlign::Centre}, Case{300, LineAlign::Centre},
                         Case{300, LineAlign::Left}, Case{300, LineAlign::Right}}) {
        SCOPED_TRACE("wrap " + std::to_string(c.wrap) + ", alignment " +
                     std::to_string(static_cast<int>(c.align)));
        // An "I" is a single stroke, so a line through its middle meets outline, fill and outline
        // without gaps.
        const auto text =
            r.RenderText("I", {64, true, Color::White(), 6, {1, 0, 0, 1}, c.align}, c.wrap);
        ASSERT_NE(text, nullptr);
        r.BeginFrame({0, 0, 0, 1});
        const float w = static_cast<float>(text->Width()), h = static_cast<float>(text->Height());
        r.DrawQuad(text.get(), {0, 0, w, h}, Quad(0, 0, w, h).data(), Color::White());
        const auto shot = Shoot();
        // Along the middle row, and down the middle column: red, white, red.
        const auto rings = [&](int count, const std::function<Rgb(int)>& at) {
            int first = -1, fillFrom = -1, fillTo = -1, last = -1;
            for (int i = 0; i < count; ++i) {
                const Rgb p = at(i);
                if (p.r > 128 && first < 0) first = i;
                if (p.r > 128) last = i;
                // Red is high in both outline and fill; green is what tells the white fill from
                // the red outline.
                if (p.r > 200 && p.g > 200) {
                    if (fillFrom < 0) fillFrom = i;
                    fillTo = i;
                }
            }
            EXPECT_GE(fillFrom, 0) << "no fill";
            // With first 10, fillFrom 16, fillTo 23 and last 29 both sides are 6 wide. A fill
            // shifted by 2 would give 4 and 8 and fail; the tolerance of 2 is for smoothed edges.
            EXPECT_NEAR(fillFrom - first, last - fillTo, 2)
                << first << " " << fillFrom << " " << fillTo << " " << last;
        };
        const int midY = text->Height() / 2;
        rings(text->Width(), [&](int x) { return shot->At(x, midY); });
        // Finds the stroke's middle column, which in a 300-pixel box depends on the alignment. The
        // columns of the fill are summed and divided in the last pass: 16 to 23 add up to 156, and
        // 156 / 8 gives 19.
        int midX = 0;
        for (int x = 0, n = 0; x < text->Width(); ++x) {
            const Rgb p = shot->At(x, midY);
            if (p.r > 200 && p.g > 200) midX += x, ++n;
            if (x == text->Width() - 1 && n > 0) midX /= n;
        }
        rings(text->Height(), [&](int y) { return shot->At(midX, y); });
    }
}

TEST_F(SdlRendererTest, StreamingTexturesDrawUploadedPlanes) {
    // BT.601 limited range: Y 81, U 90, V 240 is pure red.
    constexpr int kSize = 16;
    // The colour planes have half the size in both directions: 256 bytes of Y, but 64 each of U
    // and V, with row lengths of 16 and 8.
    const std::vector<uint8_t> y(kSize * kSize, 81), u(kSize * kSize / 4, 90),
        v(kSize * kSize / 4, 240);
    const auto yuv = r.CreateStreamingTexture(kSize, kSize, PixelFormat::IYUV);
    EXPECT_EQ(yuv->Format(), PixelFormat::IYUV);
    yuv->UpdateYUV(y.data(), kSize, u.data(), kSize / 2, v.data(), kSize / 2);
    // The wrong kind of upload must be refused before any pixel is read, as y holds far fewer
    // bytes than an RGBA picture of this size.
    EXPECT_THROW(yuv->UpdateRGBA(y.data(), kSize * 4), RenderError);

    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i + 1] = 255, rgba[i + 3] = 255;  // opaque green
    const auto rgb = r.CreateStreamingTexture(4, 4, PixelFormat::RGBA32);
    rgb->UpdateRGBA(rgba.data(), 4 * 4);
    EXPECT_THROW(r.CreateStreamingTexture(0, 4, PixelFormat::RGBA32), RenderError);

    r.BeginFrame(kClear);
    r.DrawQuad(yuv.get(), {0, 0, kSize, kSize}, Quad(0, 0, 100, 100).data(), Color::White());
    r.DrawQuad(rgb.get(), {0, 0, 4, 4}, Quad(200, 0, 100, 100).data(), Color::White());
    const auto shot = Shoot();
    // The wider tolerance leaves room for differences in how render backends convert YUV to RGB.
    EXPECT_TRUE(Near(shot->At(50, 50), {255, 0, 0}, 30)) << "IYUV frame";
    EXPECT_TRUE(Near(shot->At(250, 50), {0, 255, 0})) << "RGBA frame";
}

TEST_F(SdlRendererTest, BadFilesGiveErrorsNamingThem) {
    const std::string missing = (dir / "missing.png").string();
    const std::string garbage = (dir / "garbage.png").string();
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // LoadTexture opens the file.
    std::ofstream(garbage) << "not a png";
    for (const std::string& path : {missing, garbage}) {
        try {
            r.LoadTexture(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const RenderError& e) {
            EXPECT_NE(std::string(e.what()).find(path + ": "), std::string::npos) << e.what();
        }
    }
    r.BeginFrame(kClear);
    // A folder cannot be created under a file.
    EXPECT_THROW(r.SaveScreenshot(garbage + "/shot.png"), RenderError);
    // The failed save leaves the frame open, so it still has to be ended.
    r.EndFrame();
}

// Nodes may hold sprites after the host has gone; releasing them then must not touch SDL.
TEST(SdlTextureLifetime, TextureMayOutliveItsRenderer) {
    std::shared_ptr<ITexture> texture;
    {
        SdlHost host({.headless = true, .width = 64, .height = 64});
        texture = host.Renderer().CreateStreamingTexture(8, 8, PixelFormat::RGBA32);
    }
    const std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    // An upload after the host has gone must return quietly too; an exception here would fail the
    // test.
    texture->UpdateRGBA(pixels.data(), 8 * 4);
    texture.reset();
}

}  // namespace
}  // namespace sc
