// SPDX-License-Identifier: Apache-2.0
// One frame of the draw pass at 1920x1080 through the SDL adapter on the software renderer
// (offscreen driver): 200 textured nodes from a PNG page, upright and rotated; a third of them
// fading. BM_DrawFrame draws every frame; BM_SkipUnchangedFrame is what a frame that shows nothing
// new costs (the tree walked and compared, nothing drawn).

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "adapters/sdl/SdlHost.h"
#include "base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneRenderer.h"

namespace sc {
namespace {

constexpr int kNodes = 200;

struct Scene {
    SdlHost host{{.headless = true, .width = 1920, .height = 1080}};
    Runtime rt{{.screenWidth = 1920, .screenHeight = 1080}, &host.Renderer()};
    SceneRenderer renderer{rt, host.Renderer()};

    explicit Scene(float rotationDegrees) {
        // A 256x256 PNG page with a gradient, drawn as 200 card-sized sprites over the layout.
        constexpr int kPage = 256;
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, kPage, kPage, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < kPage; ++y) {
            auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < kPage; ++x) {
                uint8_t* p = row + x * 4;
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = 128,
                p[3] = 255;
            }
        }
        const auto file = std::filesystem::temp_directory_path() / "sc-render-bench-page.png";
        IMG_SavePNG(s, file.string().c_str());
        SDL_FreeSurface(s);
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = host.Renderer().LoadTexture(file.string());
        sprite->rect = {0, 0, kPage, kPage};
        std::filesystem::remove(file);

        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas();
        for (int i = 0; i < kNodes; ++i) {
            Node& n = canvas.CreateChild("card");
            n.SetSize(240, 320);
            n.anchoredPosition = {static_cast<float>((i % 20) * 90 - 860),
                                  static_cast<float>((i / 20) * 90 - 400)};
            n.localEuler.z = rotationDegrees;
            Image& image = n.AddImage();
            image.sprite = sprite;
            image.color = {1, 1, 1, i % 3 == 0 ? 0.8f : 1.0f};
        }
        rt.RunFrame();  // lays out the root canvas
    }
};

void BM_DrawFrame(benchmark::State& state) {
    log::SetConsoleLevel(spdlog::level::warn);
    Scene scene(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        scene.renderer.RequestRedraw();
        scene.renderer.Draw();
    }
    state.SetLabel(state.range(0) == 0 ? "upright" : "rotated");
}

void BM_SkipUnchangedFrame(benchmark::State& state) {
    log::SetConsoleLevel(spdlog::level::warn);
    Scene scene(0);
    scene.renderer.Draw();
    for (auto _ : state) benchmark::DoNotOptimize(scene.renderer.Draw());
    if (scene.renderer.FramesDrawn() != 1) state.SkipWithError("an unchanged frame was drawn");
}
BENCHMARK(BM_SkipUnchangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFrame)
    ->Arg(0)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sc
