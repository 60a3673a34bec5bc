// SPDX-License-Identifier: Apache-2.0
// The draw pass skips frames that would show what is already on screen, and draws every frame in
// which something seen has changed.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneRenderer.h"
#include "ports/Renderer.h"

namespace sc {
namespace {

// Runs the draw pass against a renderer that counts frames and records quads in memory. Scene
// wires that renderer, a Runtime and a SceneRenderer together with three nodes under one canvas,
// and each test changes nodes, textures or renderer fields between calls to Draw. Draw's return
// value says whether a frame was drawn, while the renderer's counters show what reached it. Layout
// comes from RunFrame, so tests that depend on new sizes or positions call it before drawing.
class PlainTexture final : public ITexture {
public:
    PlainTexture(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    PixelFormat Format() const override { return PixelFormat::RGBA32; }
    void UpdateYUV(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int) override {}
    // Marks the content as changed without reading the pixels, so a test can pass null to simulate
    // an update.
    void UpdateRGBA(const uint8_t*, int) override { MarkContentChanged(); }

private:
    int w_, h_;
};

// Counts the frames shown and the quads drawn.
class CountingRenderer final : public IRenderer {
public:
    std::shared_ptr<ITexture> LoadTexture(const std::string&) override {
        return std::make_shared<PlainTexture>(8, 8);
    }
    std::shared_ptr<ITexture> CreateStreamingTexture(int w, int h, PixelFormat) override {
        return std::make_shared<PlainTexture>(w, h);
    }
    std::shared_ptr<ITexture> RenderText(const std::string& text, const TextStyle&, int) override {
        // Ten pixels per byte of text and 20 high, so the size of a text's quad is predictable:
        // "Dog" gives 30 x 20.
        return std::make_shared<PlainTexture>(static_cast<int>(text.size()) * 10, 20);
    }
    int OutputWidth() const override { return width; }
    int OutputHeight() const override { return 1080; }
    void BeginFrame(Color) override {
        ++frames;
        drawn.clear();
    }
    // The corners are copied because the array belongs to the caller. The texture is kept as a
    // bare pointer, good for comparing identity while the test holds the texture.
    void DrawQuad(const ITexture* texture, RectF src, const Vec2 corners[4], Color) override {
        ++quads;
        drawn.push_back({texture, src, {corners[0], corners[1], corners[2], corners[3]}});
    }
    void SetClip(RectF) override {}
    void EndFrame() override { ++presented; }
    void SaveScreenshot(const std::string&) override { ++screenshots; }
    // Records how many quads had been drawn when the draw pass asked to keep the picture, which
    // tells a test where in the frame the kept start ends.
    bool KeepFrameStart() override {
        if (!canKeep) return false;
        keptAfterQuads = quads;
        return kept = true;
    }
    // Once something is kept this agrees every time, whatever the size or clear colour, so
    // declining a stale picture is up to the draw pass. It leaves drawn uncleared, so tests with
    // canKeep set compare quads before and after instead.
    bool BeginFrameFromKept() override {
        if (!kept) return false;
        ++frames;
        ++framesFromKept;
        return true;
    }

    // The quads of the frame drawn last.
    struct Quad {
        const ITexture* texture;
        RectF src;
        std::array<Vec2, 4> corners;
    };
    std::vector<Quad> drawn;
    bool canKeep = false;
    bool kept = false;
    // -1 means nothing was kept; 0 would mean a picture kept before the first quad.
    int keptAfterQuads = -1;
    int framesFromKept = 0;
    int width = 1920;
    int frames = 0;
    int presented = 0;
    int quads = 0;
    int screenshots = 0;
};

// Member order matters: rt takes the renderer's address and draw is built from both, so they must
// be declared, and thus constructed, in this order. Every test makes its own Scene, so counters
// start at zero.
struct Scene {
    CountingRenderer renderer;
    Runtime rt{{}, &renderer};
    SceneRenderer draw{rt, renderer};
    Node* box = nullptr;
    Node* label = nullptr;
    Node* movie = nullptr;
    // Held here as well as by the movie node, so tests can update it and compare its address with
    // the recorded quads.
    std::shared_ptr<ITexture> movieTexture = std::make_shared<PlainTexture>(64, 48);

    Scene() {
        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas();
        // The creation order is the drawing order, box, label, movie, and the tests index the
        // recorded quads and described parts by it.
        box = &canvas.CreateChild("box");
        box->SetSize(200, 100);
        box->AddImage().color = {1, 0, 0, 1};
        label = &canvas.CreateChild("label");
        label->SetSize(400, 80);
        label->AddText().SetText("Dog");
        movie = &canvas.CreateChild("movie");
        movie->SetSize(640, 360);
        movie->AddRawImage().texture = movieTexture;
        rt.RunFrame();  // lays out the root canvas
    }
};

TEST(SceneRenderer, AFrameThatShowsNothingNewIsNeitherDrawnNorPresented) {
    Scene s;
    EXPECT_TRUE(s.draw.Draw());
    const int quads = s.renderer.quads;
    EXPECT_EQ(quads, 3);
    // These calls must leave every renderer counter as it was: one frame, one present and three
    // quads in total, with the five calls counted as skipped.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(s.draw.Draw());
    EXPECT_EQ(s.renderer.frames, 1);
    EXPECT_EQ(s.renderer.presented, 1);
    EXPECT_EQ(s.renderer.quads, quads);
    EXPECT_EQ(s.draw.FramesDrawn(), 1u);
    EXPECT_EQ(s.draw.FramesSkipped(), 5u);

    // A screenshot and a redraw request always draw.
    const std::string shot = "shot.png";
    EXPECT_TRUE(s.draw.Draw(&shot));
    EXPECT_EQ(s.renderer.screenshots, 1);
    // The request covers one frame: the Draw after it is skipped again.
    s.draw.RequestRedraw();
    EXPECT_TRUE(s.draw.Draw());
    EXPECT_FALSE(s.draw.Draw());
}

TEST(SceneRenderer, EveryVisibleChangeDrawsTheNextFrameOnce) {
    struct Case {
        const char* change;
        std::function<void(Scene&)> apply;
    };
    // Each change is applied alone and with no RunFrame before the next Draw, so the draw pass has
    // to notice it from the nodes, textures and renderer themselves.
    const Case cases[] = {
        {"a node moved", [](Scene& s) { s.box->anchoredPosition.x += 0.5f; }},
        {"a node turned", [](Scene& s) { s.box->localEuler.z = 10; }},
        {"a node resized", [](Scene& s) { s.box->SetSize(201, 100); }},
        {"a colour changed", [](Scene& s) { s.box->image->color.g = 0.5f; }},
        {"a canvas group faded", [](Scene& s) { s.rt.Roots()[0]->AddCanvasGroup().alpha = 0.5f; }},
        {"a node was hidden", [](Scene& s) { s.box->SetActive(false); }},
        {"a sprite was set",
         [](Scene& s) {
             auto sprite = std::make_shared<Sprite>();
             sprite->texture = s.renderer.LoadTexture("page.png");
             sprite->rect = {0, 0, 8, 8};
             s.box->image->sprite = sprite;
         }},
        {"a text changed", [](Scene& s) { s.label->text->SetText("Cat"); }},
        {"a text changed its colour", [](Scene& s) { s.label->text->color.a = 0.5f; }},
        {"a texture's pixels changed", [](Scene& s) { s.movieTexture->UpdateRGBA(nullptr, 0); }},
        {"a picture waits for its upload",
         [](Scene& s) { s.movieTexture->UploadWhenDrawn([] {}); }},
        {"a raw image got another texture",
         [](Scene& s) { s.movie->rawImage->texture = std::make_shared<PlainTexture>(64, 48); }},
        {"the clear colour changed", [](Scene& s) { s.draw.clearColor.r = 0; }},
        {"the window was resized", [](Scene& s) { s.renderer.width = 1280; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Scene s;
        // The baseline: one frame drawn and the next skipped. Without the skip, the draw after the
        // change would prove nothing.
        ASSERT_TRUE(s.draw.Draw());
        ASSERT_FALSE(s.draw.Draw());
        c.apply(s);
        EXPECT_TRUE(s.draw.Draw());
        EXPECT_FALSE(s.draw.Draw());
        // Two presents: the first frame and the one after the change.
        EXPECT_EQ(s.renderer.presented, 2);
    }
}

TEST(SceneRenderer, PicturesNobodySeesAreNotUploaded) {
    Scene s;
    int uploads = 0;
    s.movie->rawImage->color.a = 0;  // a hidden movie surface
    // The callback stands for the upload. It must stay pending through a frame in which the
    // picture is fully transparent, and run when the picture is drawn.
    s.movieTexture->UploadWhenDrawn([&] { ++uploads; });
    s.draw.Draw();
    EXPECT_EQ(uploads, 0);
    EXPECT_TRUE(s.movieTexture->HasPendingUpload());
    s.movie->rawImage->color.a = 1;  // shown: the waiting picture is uploaded, once
    EXPECT_TRUE(s.draw.Draw());
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(s.draw.Draw());
    EXPECT_EQ(uploads, 1);
}

// A full-screen picture under the box: with the clear, twice the screen's area. The box moves
// above it, then the label and the movie.
Node& AddBackground(Scene& s) {
    Node& back = s.rt.Roots()[0]->CreateChild("back");
    back.StretchToParent();
    back.AddImage();
    // The new node was added last, so moving the other three behind it one by one gives the order
    // back, box, label, movie. The background has to be drawn first to form an unchanged start
    // below the moving box.
    s.box->SetAsLastSibling();
    s.label->SetAsLastSibling();
    s.movie->SetAsLastSibling();
    s.rt.RunFrame();
    return back;
}

TEST(SceneRenderer, FramesThatBeginAsTheLastOneDidBeginWithTheKeptPicture) {
    // Both kinds of renderer must give correct frames; without keeping, each changed frame costs
    // all four quads.
    for (const bool canKeep : {true, false}) {
        SCOPED_TRACE(canKeep ? "the renderer keeps pictures" : "the renderer keeps none");
        Scene s;
        s.renderer.canKeep = canKeep;
        Node& back = AddBackground(s);
        ASSERT_TRUE(s.draw.Draw());
        s.box->anchoredPosition.x += 1;
        ASSERT_TRUE(s.draw.Draw());  // begins as the first did: its start is kept
        // Four quads of the first frame plus the background of the second: the picture is kept
        // just before the box, the first thing that differs.
        EXPECT_EQ(s.renderer.keptAfterQuads, canKeep ? 4 + 1 : -1);
        const int quads = s.renderer.quads;
        s.box->anchoredPosition.x += 1;
        ASSERT_TRUE(s.draw.Draw());
        // The third frame starts from the kept background and draws box, label and movie, three
        // quads instead of four.
        EXPECT_EQ(s.draw.FramesFromKept(), canKeep ? 1u : 0u);
        EXPECT_EQ(s.renderer.quads - quads, canKeep ? 3 : 4);  // the rest, or the whole frame
        back.image->color.a = 0.5f;  // a change inside the kept start: drawn whole
        ASSERT_TRUE(s.draw.Draw());
        // The count stays where it was, since the background itself no longer matches the kept
        // picture.
        EXPECT_EQ(s.draw.FramesFromKept(), canKeep ? 1u : 0u);
    }
}

// The kept picture is of one output size and clear colour: a frame with another is drawn whole.
TEST(SceneRenderer, AFrameOfAnotherSizeOrClearColourIsDrawnWhole) {
    const std::function<void(Scene&)> changes[] = {
        [](Scene& s) { s.renderer.width = 1280; },
        [](Scene& s) {
            s.draw.clearColor = {0, 0, 0, 1};
        },
    };
    for (const auto& change : changes) {
        Scene s;
        s.renderer.canKeep = true;
        AddBackground(s);
        ASSERT_TRUE(s.draw.Draw());
        s.box->anchoredPosition.x += 1;
        ASSERT_TRUE(s.draw.Draw());
        // Makes sure a picture was kept; otherwise drawing the next frame whole would show nothing
        // about rejecting it.
        ASSERT_EQ(s.renderer.keptAfterQuads, 4 + 1);
        change(s);
        // Lays the canvas out again for the changed width before the frame is drawn.
        s.rt.RunFrame();
        const int quads = s.renderer.quads;
        EXPECT_TRUE(s.draw.Draw());
        EXPECT_EQ(s.draw.FramesFromKept(), 0u);
        EXPECT_EQ(s.renderer.quads - quads, 4);  // back, box, label and movie
        EXPECT_FALSE(s.draw.Draw());             // and then it is the frame on screen
    }
}

// A texture released and another made at the same address must not pass for the one shown.
TEST(SceneRenderer, ATextureMadeAfterTheShownOneIsNeverTakenForIt) {
    Scene s;
    s.draw.Draw();
    for (int i = 0; i < 20; ++i) {
        // Each replacement has the same size and is never written to, so which texture it is makes
        // the only difference between frames.
        s.movie->rawImage->texture = std::make_shared<PlainTexture>(64, 48);
        EXPECT_TRUE(s.draw.Draw()) << i;
    }
}

TEST(SceneRenderer, FramesCanBeDrawnWithoutTheirTextsOrOneSubtreeAloneAndBeDescribed) {
    Scene s;
    const auto parts = s.draw.Describe();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(s.renderer.frames, 0);  // describing draws nothing
    EXPECT_EQ(parts[0].node, s.box);
    EXPECT_EQ(parts[0].kind, DrawnPart::Kind::Image);
    EXPECT_EQ(parts[1].node, s.label);
    EXPECT_EQ(parts[1].kind, DrawnPart::Kind::Text);
    EXPECT_GT(parts[1].pixelSize, 0);
    // The text's part is its glyphs' quad (30 x 20 here), centred in its 400 x 80 box.
    EXPECT_FLOAT_EQ(parts[1].corners[2].x - parts[1].corners[0].x, 30);
    EXPECT_EQ(parts[2].kind, DrawnPart::Kind::RawImage);

    const std::string shot = "shot.png";
    // Leaving out the texts gives two quads, box then movie, so index 1 is the movie.
    s.draw.Draw(&shot, {.texts = false});
    ASSERT_EQ(s.renderer.drawn.size(), 2u);
    EXPECT_EQ(s.renderer.drawn[1].texture, s.movieTexture.get());
    s.draw.Draw(&shot, {.only = s.movie});
    ASSERT_EQ(s.renderer.drawn.size(), 1u);
    EXPECT_EQ(s.renderer.drawn[0].texture, s.movieTexture.get());
    // The whole frame again afterwards.
    s.draw.Draw();
    // Nothing in the scene changed since the partial frames, yet this one must be drawn: a partial
    // frame does not count as the whole one on screen. Had it been skipped, drawn would still hold
    // the movie's single quad.
    EXPECT_EQ(s.renderer.drawn.size(), 3u);
}

TEST(SceneRenderer, ASlicedSpriteKeepsItsBorderAndStretchesItsMiddle) {
    Scene s;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::make_shared<PlainTexture>(300, 100);
    sprite->rect = {100, 0, 100, 50};
    s.box->SetSize(400, 100);
    s.box->image->sprite = sprite;
    // Fractions of the sprite's rectangle in the order left, bottom, right, top. Of 100 x 50
    // pixels that is 20, 5, 30 and 20, leaving a middle of 50 x 25.
    s.box->image->slice = {0.2f, 0.1f, 0.3f, 0.4f};
    // With the other two hidden, the recorded quads are just the nine cells, row by row from the
    // lower left: 0 is the lower left, 4 the middle, 8 the upper right.
    s.label->SetActive(false);
    s.movie->SetActive(false);
    s.rt.RunFrame();
    s.draw.Draw();
    ASSERT_EQ(s.renderer.drawn.size(), 9u);
    // The sprite scaled evenly to fit: k = min(400 / 100, 100 / 50) = 2, so the border is 40, 10,
    // 60 and 40 wide; the box is centred at (960, 540).
    const auto& lowerLeft = s.renderer.drawn[0];
    // Source y runs down from the texture's top while corner y runs up, so the bottom border
    // starts at row 50 - 5 = 45 yet has the lowest corners.
    EXPECT_EQ(lowerLeft.src, (RectF{100, 45, 20, 5}));
    EXPECT_EQ(lowerLeft.corners[0], (Vec2{760, 490}));
    EXPECT_EQ(lowerLeft.corners[2], (Vec2{800, 500}));
    const auto& middle = s.renderer.drawn[4];
    EXPECT_EQ(middle.src, (RectF{120, 20, 50, 25}));
    // The box spans 760 to 1160 and 490 to 590; taking off the scaled borders leaves 800 to 1100
    // and 500 to 550 for the middle.
    EXPECT_EQ(middle.corners[0], (Vec2{800, 500}));
    EXPECT_EQ(middle.corners[2], (Vec2{1100, 550}));
    const auto& upperRight = s.renderer.drawn[8];
    EXPECT_EQ(upperRight.src, (RectF{170, 0, 30, 20}));
    EXPECT_EQ(upperRight.corners[0], (Vec2{1100, 550}));
    EXPECT_EQ(upperRight.corners[2], (Vec2{1160, 590}));

    // Off the pixel grid, the cells still meet on whole pixels, with no hairline between them.
    s.box->SetLocalPosition({0.3f, 0.6f, 0});
    s.rt.RunFrame();
    s.draw.Draw();
    ASSERT_EQ(s.renderer.drawn.size(), 9u);
    for (const auto& cell : s.renderer.drawn) {
        for (const Vec2& c : cell.corners) {
            EXPECT_EQ(c.x, std::round(c.x));
            EXPECT_EQ(c.y, std::round(c.y));
        }
    }
    // Corners go round from the lower left: lower right, upper right, upper left. Cell 0 must
    // share its lower right with cell 1 and its upper left with cell 3 exactly.
    EXPECT_EQ(s.renderer.drawn[0].corners[1], s.renderer.drawn[1].corners[0]);
    EXPECT_EQ(s.renderer.drawn[0].corners[3], s.renderer.drawn[3].corners[0]);
}

TEST(SceneRenderer, ACoveringRawImageKeepsItsShapeAndCropsWhatSticksOut) {
    Scene s;
    s.box->SetActive(false);
    s.label->SetActive(false);
    s.movie->rawImage->fit = ImageFit::Cover;
    struct Case {
        Vec2 size;
        RectF src;  // of the 64 x 48 texture
    };
    // The larger of the two scales is used. For 640 x 240 it is max(10, 5) = 10, so 24 of 48 rows
    // show and 12 are cut at each end. For 240 x 360 it is 7.5, so 32 of 64 columns show. 640 x
    // 480 has the texture's shape and cuts nothing.
    for (const Case& c : {Case{{640, 240}, {0, 12, 64, 24}}, Case{{240, 360}, {16, 0, 32, 48}},
                          Case{{640, 480}, {0, 0, 64, 48}}}) {
        s.movie->SetSize(c.size.x, c.size.y);
        s.rt.RunFrame();
        s.draw.Draw();
        ASSERT_EQ(s.renderer.drawn.size(), 1u);
        EXPECT_EQ(s.renderer.drawn[0].src, c.src) << c.size.x << "x" << c.size.y;
        // The node is filled.
        EXPECT_FLOAT_EQ(s.renderer.drawn[0].corners[2].x - s.renderer.drawn[0].corners[0].x,
                        c.size.x);
    }
}

}  // namespace
}  // namespace sc
