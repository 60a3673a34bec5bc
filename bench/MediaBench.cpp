// SPDX-License-Identifier: Apache-2.0
// Clip playback cost: our player decoding a clip and uploading every picture (to a texture double
// that copies the planes, as a streaming texture upload would) against the ffmpeg tool decoding
// the same file to the null muxer, both on one decoding thread, in the same run. Clips of about
// 4 s at 640x360 and 1280x720 with a sound track are made on first use. The player's rows carry
// `vs_ffmpeg`: its wall time divided by the tool's.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "adapters/mixer/Mixer.h"
#include "base/Log.h"
#include "bench/CopyRenderer.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

struct ClipSize {
    int width;
    int height;
};
constexpr ClipSize kSizes[] = {{640, 360}, {1280, 720}};

std::string Clip(int index) {
    const ClipSize size = kSizes[index];
    const fs::path dir = fs::temp_directory_path() / "soundcards-bench-clips-1";
    fs::create_directories(dir);
    const fs::path path =
        dir / ("clip-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".mp4");
    if (fs::exists(path)) return path.string();
    const fs::path temp =
        dir / (".tmp-" + std::to_string(::getpid()) + "-" + path.filename().string());
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" +
        std::to_string(size.width) + "x" + std::to_string(size.height) +
        ":rate=30:duration=4 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4"
        " -c:v libx264 -preset fast -pix_fmt yuv420p -c:a aac -ac 2 -shortest \"" +
        temp.string() + "\"";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make " + path.string());
    fs::rename(temp, path);
    return path.string();
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Median-free but stable enough: the last measured tool time per clip, for the ratio.
std::map<int, double>& ToolSeconds() {
    static std::map<int, double> seconds;
    return seconds;
}

void BM_FfmpegToolDecode(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const std::string clip = Clip(index);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -i \"" + clip + "\" -f null -";
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(wall.count());
        ToolSeconds()[index] = wall.count();
        cpu += CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(kSizes[index].width) + "x" +
                   std::to_string(kSizes[index].height));
}

void BM_PlayerDecodeUpload(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const std::string clip = Clip(index);
    log::SetConsoleLevel(spdlog::level::warn);
    bench::CopyRenderer renderer(1280, 720);
    VideoSystemOptions options;
    options.deterministic = true;  // every picture is waited for and uploaded
    options.decodeThreads = 1;
    // The sound track is decoded too, as the tool does.
    auto audio = CreateAudioSystem(AudioOutputKind::Null);
    auto system = CreateFfmpegVideoSystem(renderer, audio.get(), options);
    double cpu = 0;
    double wallTotal = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        auto player = system->CreatePlayer();
        bool ended = false;
        player->loopPointReached = [&](IVideoPlayer&) { ended = true; };
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        player->SetUrl(clip);
        player->Play();
        double now = 0;
        system->Update(now);
        const double step = player->FrameRate() > 0 ? 1.0 / player->FrameRate() : 1.0 / 30;
        while (!ended && player->IsPrepared()) {
            // Drawn every frame: the picture due is uploaded.
            if (auto texture = player->Texture()) texture->PrepareToDraw();
            system->Update(now += step);
        }
        frames += player->FrameCount();
        player.reset();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(wall.count());
        wallTotal += wall.count();
        cpu += CpuSeconds(RUSAGE_SELF) - cpuBefore;
        if (!ended) {
            state.SkipWithError("the clip did not play to its end");
            return;
        }
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames) / wallTotal);
    if (auto tool = ToolSeconds().find(index); tool != ToolSeconds().end() && tool->second > 0) {
        state.counters["vs_ffmpeg"] =
            wallTotal / static_cast<double>(state.iterations()) / tool->second;
    }
    state.SetLabel(std::to_string(kSizes[index].width) + "x" +
                   std::to_string(kSizes[index].height));
}

// The tool runs first so that the player's rows can carry the ratio.
BENCHMARK(BM_FfmpegToolDecode)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PlayerDecodeUpload)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace sc
