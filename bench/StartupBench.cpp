// SPDX-License-Identifier: Apache-2.0
// Start-up cost of the application in this process (whole-process figures, with the peak
// memory, come from bench/startup_process.py).
//
// - BM_StartupInProcess: building the application (window host, renderer, interface atlas), then
//   the main scene (card atlas, sounds, localization, catalogue, every screen), then its first
//   frame, drawn into an offscreen window. Counters give each phase.
// - BM_StartupThroughSplash: the same as a user sees it, on the real clock: the splash plays its
//   clip and fades out, then the main scene opens. The time reported is what the user waits
//   beyond the splash's designed length (clip plus fade) until the main scene's first frame.
//
// Both draw with SDL's software renderer: on the offscreen video driver the OpenGL renderer runs
// on a CPU rasteriser whose cost says nothing about a phone's GPU.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/Log.h"
#include "core/Settings.h"
#include "engine/scene/Runtime.h"
#include "features/shell/Splash.h"
#include "host/AppHost.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kContent = SC_DEFAULT_CONTENT_DIR;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

fs::path BenchDir(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("sc-startup-bench-" + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

Settings AppSettings(const fs::path& dir, bool headless) {
    Settings s;
    s.headless = headless;
    s.contentDir = kContent;
    s.dataDir = (dir / "data").string();
    s.bucket = "file://" + std::string(kContent) + "/bucket";
    s.lang = "en";
    s.logLevel = "off";
    return s;
}

void UseOffscreenSoftwareDrawing() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The splash clip's length in seconds, from ffprobe (0 when unknown).
double ClipSeconds(const std::string& path) {
    const std::string command =
        "ffprobe -v error -show_entries format=duration -of csv=p=0 \"" + path + "\" 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return 0;
    std::array<char, 64> buf{};
    if (!std::fgets(buf.data(), buf.size(), pipe.get())) return 0;
    return std::atof(buf.data());
}

void BM_StartupInProcess(benchmark::State& state) {
    UseOffscreenSoftwareDrawing();
    const fs::path dir = BenchDir("inproc");
    double host = 0, scene = 0, frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto app = std::make_unique<AppHost>(AppSettings(dir, false));
        const auto t1 = Clock::now();
        app->LoadScene("MainScene");
        const auto t2 = Clock::now();
        app->Frame(1.0 / 60);  // first-frame set-ups and the first drawing
        const auto t3 = Clock::now();
        state.SetIterationTime(Seconds(t0, t3));
        host += Seconds(t0, t1);
        scene += Seconds(t1, t2);
        frame += Seconds(t2, t3);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["host_ms"] = host * 1000 / n;
    state.counters["scene_ms"] = scene * 1000 / n;
    state.counters["first_frame_ms"] = frame * 1000 / n;
    fs::remove_all(dir);
}

void BM_StartupThroughSplash(benchmark::State& state) {
    UseOffscreenSoftwareDrawing();
    const fs::path dir = BenchDir("splash");
    const double clip = ClipSeconds(std::string(kContent) + "/Splash/splash.mp4");
    if (clip <= 0) {
        state.SkipWithError("the splash clip's length is unknown (ffprobe)");
        return;
    }
    const double designed = clip + Splash::kFadeSeconds;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto app = std::make_unique<AppHost>(AppSettings(dir, false));
        app->LoadScene("Splash");
        auto last = Clock::now();
        bool opened = false;
        while (!opened) {
            const auto now = Clock::now();
            app->Frame(Seconds(last, now));
            last = now;
            opened = app->GetRuntime().SceneName() == "MainScene";
            if (Seconds(t0, now) > designed + 30) break;
        }
        if (!opened) {
            state.SkipWithError("the main scene did not open");
            return;
        }
        app->Frame(Seconds(last, Clock::now()));  // the main scene's first frame
        const double seconds = Seconds(t0, Clock::now());
        total += seconds;
        state.SetIterationTime(seconds - designed);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["total_s"] = total / static_cast<double>(state.iterations());
    state.counters["splash_s"] = designed;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sc

BENCHMARK(sc::BM_StartupInProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(sc::BM_StartupThroughSplash)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
