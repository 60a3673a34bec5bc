// SPDX-License-Identifier: Apache-2.0
// The engine's draw pass through the real SDL adapter: layout units to y-up screen pixels,
// canvas-group alpha, sprites, clipping viewports, canvas sorting and text.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "adapters/sdl/SdlHost.h"
#include "adapters/sdl/SdlTestSupport.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneRenderer.h"

namespace sc {
namespace {

using sdltest::Near;

// A quarter of the 1920x1080 reference layout: one layout unit is 0.25 pixels.
constexpr int kW = 480, kH = 270;

Node& Box(Node& parent, const char* name, Vec2 position, Vec2 size, Color color) {
    Node& n = parent.CreateChild(name);
    n.anchoredPosition = position;
    n.SetSize(size.x, size.y);
    n.AddImage().color = color;
    return n;
}

TEST(SceneRendererDraw, TreeLandsOnScreenInLayoutUnits) {
    SdlHost host({.headless = true, .width = kW, .height = kH});
    Runtime rt({.screenWidth = kW, .screenHeight = kH}, &host.Renderer());
    const auto dir = sdltest::FreshTempDir("scene");
    sdltest::WritePng(dir / "page.png", 8, 8, [](int, int row) {
        return row < 4 ? SDL_Color{0, 255, 0, 255} : SDL_Color{0, 0, 255, 255};
    });
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = host.Renderer().LoadTexture((dir / "page.png").string());
    sprite->rect = {0, 0, 8, 8};

    Node& canvas = rt.CreateRoot("canvas");
    canvas.AddCanvas();
    // Earlier in the tree but in a higher sorting order: drawn over the red box's left half.
    Node& overlay = canvas.CreateChild("overlay");
    overlay.StretchToParent();
    overlay.AddCanvas().sortingOrder = 5;
    Box(overlay, "cyan", {-500, -200}, {200, 200}, {0, 1, 1, 1});
    // Centred at (140, 85) px, 100 x 50 px.
    Box(canvas, "red", {-400, -200}, {400, 200}, {1, 0, 0, 1});
    // Centred at (340, 185) px, drawn at half alpha.
    Node& group = canvas.CreateChild("group");
    group.anchoredPosition = {400, 200};
    group.SetSize(400, 200);
    group.AddCanvasGroup().alpha = 0.5f;
    Box(group, "white", {0, 0}, {400, 200}, Color::White());
    // Centred at (140, 185) px, 100 x 100 px: the page's top rows above.
    Box(canvas, "sprite", {-400, 200}, {400, 400}, Color::White()).image->sprite = sprite;
    // A 50 x 50 px viewport centred at (340, 85) px clips a much larger child.
    Node& viewport = canvas.CreateChild("viewport");
    viewport.anchoredPosition = {400, -200};
    viewport.SetSize(200, 200);
    viewport.clipsChildren = true;
    Box(viewport, "yellow", {0, 0}, {800, 800}, {1, 1, 0, 1});
    // Text box centred at (240, 135) px, 100 x 50 px.
    Node& label = canvas.CreateChild("label");
    label.SetSize(400, 200);
    label.AddText().SetText("안녕");
    label.text->fontSize = 120;

    SceneRenderer renderer(rt, host.Renderer());
    renderer.clearColor = {0, 0, 0, 1};
    rt.draw = [&] {
        const std::string path = (dir / "frame.png").string();
        renderer.Draw(&path);
    };
    rt.RunFrame();
    const sdltest::Screenshot shot(dir / "frame.png");

    EXPECT_TRUE(Near(shot.At(170, 85), {255, 0, 0})) << "red box, right half";
    EXPECT_TRUE(Near(shot.At(110, 85), {0, 255, 255})) << "the higher sorting order draws on top";
    EXPECT_TRUE(Near(shot.At(140, 40), {0, 0, 0})) << "below the red box";
    EXPECT_TRUE(Near(shot.At(340, 185), {128, 128, 128})) << "canvas group at alpha 0.5";
    EXPECT_TRUE(Near(shot.At(140, 210), {0, 255, 0})) << "the page's top rows at the sprite's top";
    EXPECT_TRUE(Near(shot.At(140, 160), {0, 0, 255}));
    // The page's halves meet at the sprite's middle row (y 185), blended by the linear filter.
    EXPECT_GT(shot.At(140, 189).g, shot.At(140, 189).b);
    EXPECT_LT(shot.At(140, 180).g, shot.At(140, 180).b);
    EXPECT_TRUE(Near(shot.At(340, 85), {255, 255, 0})) << "inside the viewport";
    EXPECT_TRUE(Near(shot.At(300, 85), {0, 0, 0})) << "clipped outside the viewport";
    EXPECT_TRUE(Near(shot.At(340, 40), {0, 0, 0})) << "clipped below the viewport";
    int white = 0;
    for (int y = 110; y < 160; ++y) {
        for (int x = 190; x < 290; ++x) white += Near(shot.At(x, y), {255, 255, 255}, 40) ? 1 : 0;
    }
    EXPECT_GT(white, 30) << "the label's glyphs";
    std::filesystem::remove_all(dir);
}

// Run-time texts (a storage message, a long word) fit their labels: they wrap at the box's width,
// then shrink until they fit its height; a text that fits keeps its size.
TEST(SceneRendererDraw, TextsFitTheirLabelsByWrappingThenShrinking) {
    SdlHost host({.headless = true, .width = kW, .height = kH});
    Runtime rt({.screenWidth = kW, .screenHeight = kH}, &host.Renderer());
    Node& canvas = rt.CreateRoot("canvas");
    canvas.AddCanvas();
    struct Case {
        const char* text;
        bool wrap;
        float outline;
        bool shrinks;
    };
    const Case cases[] = {
        {"Cat", true, 0, false},
        {"Could not reach the server. Please check the connection and try again later.", true, 0,
         true},
        {"http://127.0.0.1:45123/videos/pack1_video_01.mp4", true, 0, true},
        {"Watermelon Watermelon", false, 0, true},
        {"다음에 또 만나요! 앱을 종료할까요? 다음에 또 만나요!", true, 6, true},
    };
    std::vector<Node*> labels;
    for (const Case& c : cases) {
        Node& label = canvas.CreateChild("label");
        label.SetSize(760, 140);  // 190 x 35 px
        Text& t = label.AddText();
        t.SetText(c.text);
        t.fontSize = 88;
        t.wrap = c.wrap;
        t.outline = c.outline;
        labels.push_back(&label);
    }
    rt.RunFrame();  // lays the canvas out at the window's scale
    SceneRenderer renderer(rt, host.Renderer());
    for (size_t i = 0; i < labels.size(); ++i) {
        for (Node* other : labels) other->SetActive(other == labels[i]);
        renderer.Draw();
        const Text::Cache& drawn = labels[i]->text->cache;
        SCOPED_TRACE(cases[i].text);
        ASSERT_NE(drawn.texture, nullptr);
        EXPECT_LE(drawn.texture->Width(), 190);
        EXPECT_LE(drawn.texture->Height(), 35);
        EXPECT_EQ(drawn.fittedSize < drawn.pixelSize, cases[i].shrinks) << drawn.fittedSize;
    }
}

}  // namespace
}  // namespace sc
