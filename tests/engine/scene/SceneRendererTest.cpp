// SPDX-License-Identifier: Apache-2.0
// The draw pass skips frames that would show what is already on screen, and draws every frame in
// which something seen has changed.

#include <gtest/gtest.h>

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

class PlainTexture final : public ITexture {
public:
    PlainTexture(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    PixelFormat Format() const override { return PixelFormat::RGBA32; }
    void UpdateYUV(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int) override {}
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
        return std::make_shared<PlainTexture>(static_cast<int>(text.size()) * 10, 20);
    }
    int OutputWidth() const override { return width; }
    int OutputHeight() const override { return 1080; }
    void BeginFrame(Color) override { ++frames; }
    void DrawQuad(const ITexture*, RectF, const Vec2[4], Color) override { ++quads; }
    void SetClip(RectF) override {}
    void EndFrame() override { ++presented; }
    void SaveScreenshot(const std::string&) override { ++screenshots; }
    bool KeepFrameStart() override {
        if (!canKeep) return false;
        keptAfterQuads = quads;
        return kept = true;
    }
    bool BeginFrameFromKept() override {
        if (!kept) return false;
        ++frames;
        ++framesFromKept;
        return true;
    }

    bool canKeep = false;
    bool kept = false;
    int keptAfterQuads = -1;
    int framesFromKept = 0;
    int width = 1920;
    int frames = 0;
    int presented = 0;
    int quads = 0;
    int screenshots = 0;
};

struct Scene {
    CountingRenderer renderer;
    Runtime rt{{}, &renderer};
    SceneRenderer draw{rt, renderer};
    Node* box = nullptr;
    Node* label = nullptr;
    Node* movie = nullptr;
    std::shared_ptr<ITexture> movieTexture = std::make_shared<PlainTexture>(64, 48);

    Scene() {
        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas();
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
    s.draw.RequestRedraw();
    EXPECT_TRUE(s.draw.Draw());
    EXPECT_FALSE(s.draw.Draw());
}

TEST(SceneRenderer, EveryVisibleChangeDrawsTheNextFrameOnce) {
    struct Case {
        const char* change;
        std::function<void(Scene&)> apply;
    };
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
        ASSERT_TRUE(s.draw.Draw());
        ASSERT_FALSE(s.draw.Draw());
        c.apply(s);
        EXPECT_TRUE(s.draw.Draw());
        EXPECT_FALSE(s.draw.Draw());
        EXPECT_EQ(s.renderer.presented, 2);
    }
}

TEST(SceneRenderer, PicturesNobodySeesAreNotUploaded) {
    Scene s;
    int uploads = 0;
    s.movie->rawImage->color.a = 0;  // a hidden movie surface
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
    s.box->SetAsLastSibling();
    s.label->SetAsLastSibling();
    s.movie->SetAsLastSibling();
    s.rt.RunFrame();
    return back;
}

TEST(SceneRenderer, FramesThatBeginAsTheLastOneDidBeginWithTheKeptPicture) {
    for (const bool canKeep : {true, false}) {
        SCOPED_TRACE(canKeep ? "the renderer keeps pictures" : "the renderer keeps none");
        Scene s;
        s.renderer.canKeep = canKeep;
        Node& back = AddBackground(s);
        ASSERT_TRUE(s.draw.Draw());
        s.box->anchoredPosition.x += 1;
        ASSERT_TRUE(s.draw.Draw());  // begins as the first did: its start is kept
        EXPECT_EQ(s.renderer.keptAfterQuads, canKeep ? 4 + 1 : -1);
        const int quads = s.renderer.quads;
        s.box->anchoredPosition.x += 1;
        ASSERT_TRUE(s.draw.Draw());
        EXPECT_EQ(s.draw.FramesFromKept(), canKeep ? 1u : 0u);
        EXPECT_EQ(s.renderer.quads - quads, canKeep ? 3 : 4);  // the rest, or the whole frame
        back.image->color.a = 0.5f;  // a change inside the kept start: drawn whole
        ASSERT_TRUE(s.draw.Draw());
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
        ASSERT_EQ(s.renderer.keptAfterQuads, 4 + 1);
        change(s);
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
        s.movie->rawImage->texture = std::make_shared<PlainTexture>(64, 48);
        EXPECT_TRUE(s.draw.Draw()) << i;
    }
}

}  // namespace
}  // namespace sc
