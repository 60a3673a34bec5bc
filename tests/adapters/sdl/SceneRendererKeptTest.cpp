// SPDX-License-Identifier: Apache-2.0
// Frames that begin with the renderer's kept picture are the frames a whole drawing gives, pixel
// for pixel, on SDL's software renderer.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "adapters/sdl/SdlHost.h"
#include "adapters/sdl/SdlTestSupport.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneRenderer.h"

namespace sc {
namespace {

constexpr int kW = 480, kH = 270;

// A scaled picture and a faded veil over the whole screen, a clipped row of boxes, and a spark
// that moves every frame above them all.
struct Scene {
    explicit Scene(SdlHost& host, const std::filesystem::path& page) {
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = host.Renderer().LoadTexture(page.string());
        sprite->rect = {0, 0, 16, 16};
        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas();
        Node& background = canvas.CreateChild("background");
        background.StretchToParent();
        background.AddImage().sprite = sprite;
        Node& veil = canvas.CreateChild("veil");
        veil.SetSize(1920, 2496);
        veil.AddImage().color = {1, 1, 1, 0.22f};
        Node& row = canvas.CreateChild("row");
        row.SetSize(1200, 300);
        row.clipsChildren = true;
        for (int i = 0; i < 4; ++i) {
            Node& box = row.CreateChild("box");
            box.SetSize(400, 260);
            box.anchoredPosition = {i * 420.0f - 700, 0};
            box.AddImage().sprite = sprite;
        }
        spark = &canvas.CreateChild("spark");
        spark->SetSize(60, 60);
        spark->AddImage().color = {1, 0.9f, 0.2f, 0.8f};
        rt.RunFrame();
    }
    Runtime rt{{.screenWidth = kW, .screenHeight = kH}};
    Node* spark = nullptr;
};

TEST(SceneRendererKept, FramesBegunFromTheKeptPictureMatchWholeDrawings) {
    SdlHost host({.headless = true, .width = kW, .height = kH});
    const auto dir = sdltest::FreshTempDir("kept");
    sdltest::WritePng(dir / "page.png", 16, 16, [](int x, int row) {
        return SDL_Color{static_cast<Uint8>(x * 16), static_cast<Uint8>(row * 16), 90, 255};
    });
    Scene scene(host, dir / "page.png");
    SceneRenderer kept(scene.rt, host.Renderer());
    for (int frame = 0; frame < 4; ++frame) {
        scene.spark->anchoredPosition = {frame * 37.0f - 300, frame * 21.0f - 100};
        scene.spark->localEuler.z = frame * 11.0f;
        ASSERT_TRUE(kept.Draw());
    }
    // The frames after the second began with the kept picture of everything under the spark.
    EXPECT_GE(kept.FramesFromKept(), 2u);
    const std::string fromKept = (dir / "kept.png").string();
    scene.spark->anchoredPosition = {500, 200};
    ASSERT_TRUE(kept.Draw(&fromKept));
    EXPECT_GE(kept.FramesFromKept(), 3u);

    SceneRenderer whole(scene.rt, host.Renderer());
    const std::string drawnWhole = (dir / "whole.png").string();
    ASSERT_TRUE(whole.Draw(&drawnWhole));
    EXPECT_EQ(whole.FramesFromKept(), 0u);

    sdltest::Screenshot a(fromKept), b(drawnWhole);
    ASSERT_EQ(a.Width(), kW);
    ASSERT_EQ(b.Width(), kW);
    int differing = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const sdltest::Rgb p = a.At(x, y), q = b.At(x, y);
            differing += p.r == q.r && p.g == q.g && p.b == q.b ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);

    // A change under the spark draws the frame whole again.
    const uint64_t before = kept.FramesFromKept();
    scene.rt.Roots()[0]->Find("veil")->image->color.a = 0.3f;
    ASSERT_TRUE(kept.Draw());
    EXPECT_EQ(kept.FramesFromKept(), before);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sc
