// SPDX-License-Identifier: Apache-2.0
// Voice to bar: how long a sound takes from the microphone to the sing-along's bars, on SDL's real
// capture and output threads (the disk driver reads a file as the capture device, in real time)
// with the main thread running frames at 60 per second, for capture blocks of 256, 512 and 1024
// samples at 16 kHz.
//
// The voice is tone bursts (1500 Hz, bar 4) between silences of irregular length, so that their
// onsets fall at every phase of the capture blocks, output blocks and frames. A sample "enters
// capture" when a real microphone would have picked it up: its block reached the app (the
// recording position passed it) less the time the block's later samples took at 16 kHz. It
// "reaches its bar" at the end of the first frame in which bar 4 stands clearly above rest.
// `latency_*_ms` are over every onset of the run. `capture_period_ms`, the mean time between the
// capture's blocks measured in the same run, is the reference: a latency can never be below one
// block's wait. `dropout_frames` counts frames in which the bar lay at rest while its tone was
// still being captured, `missed_bursts` the bursts whose bar never rose.
//
// A second benchmark times one visualizer step (spectrum read-out of the live microphone source
// and 16 bars re-sized) against the bare 128-sample spectrum transform in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerSource.h"
#include "adapters/mixer/Spectrum.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/LiveSingRig.h"
#include "features/singalong/VisualizerScript.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using test::LiveSingRig;

constexpr int kRate = LiveSingRig::kRate;
constexpr double kToneHz = 1500;  // bin 4 of 64 at 48 kHz (375 Hz per bin)
constexpr int kToneBar = 4;
constexpr float kRisen = 100;  // clearly above rest (15) on the way to the limit (425)
constexpr float kAtRest = 15.5f;

struct Burst {
    int onset;  // first tone sample
    int end;    // one past the last
};

// Silence, then bursts of 250 ms with gaps of 200 to 320 ms, for about 9 s (inside the 10 s ring).
std::vector<float> Voice(std::vector<Burst>& bursts) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> gap(kRate / 5, kRate * 8 / 25);
    const int total = kRate * 9;
    std::vector<float> samples(static_cast<size_t>(total), 0.0f);
    int at = kRate / 2;
    while (at + kRate / 4 < total) {
        bursts.push_back({at, at + kRate / 4});
        for (int i = at; i < at + kRate / 4; ++i) {
            samples[static_cast<size_t>(i)] = static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * kToneHz * (i - at) / kRate));
        }
        at += kRate / 4 + gap(rng);
    }
    return samples;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
    return v[i];
}

void BM_VoiceToBarOnSdlThreads(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const fs::path dir =
        fs::temp_directory_path() / ("soundcards-sing-latency-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<Burst> bursts;
    const std::vector<float> voice = Voice(bursts);

    std::vector<double> latencies;
    int dropouts = 0;
    int missed = 0;
    double capturePeriod = 0;
    double outputPace = 0;
    for (auto _ : state) {
        LiveSingRig rig(dir, voice, block);
        if (!rig.OnDiskDriver()) {
            state.SkipWithError("SDL's disk audio driver is not available");
            break;
        }
        using Clock = LiveSingRig::Clock;
        const auto start = Clock::now();
        const uint64_t renderedAtStart = rig.audio->GetMixer()->RenderedFrames();
        rig.mic->BeginListener(0);

        // The capture's blocks as they arrive, and when each burst's onset entered.
        int captured = 0;
        int blocks = 0;
        Clock::time_point firstBlock{}, lastBlock{};
        std::vector<Clock::time_point> entry(bursts.size());
        size_t arrived = 0;  // bursts whose onset has been captured
        auto poll = [&] {
            const int now = rig.Captured();
            if (now == captured) return;
            const auto t = Clock::now();
            if (blocks++ == 0) firstBlock = t;
            lastBlock = t;
            captured = now;
            while (arrived < bursts.size() && captured > bursts[arrived].onset) {
                // The onset entered when the block's later samples had yet to be spoken.
                const double later =
                    static_cast<double>(captured - 1 - bursts[arrived].onset) / kRate;
                entry[arrived++] = t - std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(later));
            }
        };
        size_t current = 0;  // the burst whose rise is awaited, once it has arrived
        bool risen = false;
        const int last = bursts.back().end + kRate * 3 / 10;
        while (captured < last && Clock::now() - start < std::chrono::seconds(12)) {
            rig.Frame(poll);
            if (arrived == 0) continue;
            if (arrived - 1 != current) {
                if (!risen && arrived - 1 > current)
                    missed += static_cast<int>(arrived - 1 - current);
                current = arrived - 1;
                risen = false;
            }
            const float h = rig.BarHeight(kToneBar);
            if (!risen && h >= kRisen) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - entry[current])
                        .count());
                risen = true;
            } else if (risen && captured < bursts[current].end && h <= kAtRest) {
                ++dropouts;
            }
        }
        if (!risen) ++missed;
        if (blocks > 1) {
            capturePeriod =
                std::chrono::duration<double, std::milli>(lastBlock - firstBlock).count() /
                (blocks - 1);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The output's pace against the wall clock: 1 is real time.
        outputPace =
            static_cast<double>(rig.audio->GetMixer()->RenderedFrames() - renderedAtStart) /
            Mixer::kSampleRate / seconds;
        state.SetIterationTime(seconds);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    state.counters["bursts"] = static_cast<double>(bursts.size());
    state.counters["missed_bursts"] = missed;
    state.counters["dropout_frames"] = dropouts;
    state.counters["capture_period_ms"] = capturePeriod;
    state.counters["output_pace"] = outputPace;
    if (latencies.empty()) return;
    state.counters["latency_min_ms"] = Percentile(latencies, 0);
    state.counters["latency_median_ms"] = Percentile(latencies, 0.5);
    state.counters["latency_p90_ms"] = Percentile(latencies, 0.9);
    state.counters["latency_max_ms"] = Percentile(latencies, 1);
    state.counters["median_vs_capture_period"] = Percentile(latencies, 0.5) / capturePeriod;
}
BENCHMARK(BM_VoiceToBarOnSdlThreads)
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A live microphone clip holding a second of a 1500 Hz tone, playing on a source of `mixer`.
std::shared_ptr<MixerSource> LiveTone(Mixer& mixer) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = kRate;
    clip->channels = 1;
    clip->samples.resize(10 * kRate);
    for (int i = 0; i < kRate; ++i) {
        clip->samples[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kToneHz * i / kRate));
    }
    clip->capture = std::make_shared<CaptureCursor>();
    clip->capture->Publish(kRate, 256);
    auto source = mixer.CreateSource();
    source->SetClip(clip);
    source->SetLoop(true);
    source->Play();
    std::vector<float> out(2 * 1024);
    mixer.Render(out.data(), 1024);
    return source;
}

// One fixed step of the visualizer: the live source's 64-bin read-out and 16 bars re-sized.
void BM_VisualizerStep(benchmark::State& state) {
    auto mixer = Mixer::Create();
    auto source = LiveTone(*mixer);
    Runtime rt;
    Node& root = rt.CreateRoot("canvas");
    root.AddCanvas();
    Node& bar = root.CreateChild("bar");
    bar.AddImage();
    bar.SetActive(false);
    auto& visualizer = root.CreateChild("visualizer").AddComponent<VisualizerScript>();
    visualizer.audioSource = source.get();
    visualizer.barTemplate = &bar;
    rt.RunFrame();
    for (auto _ : state) {
        visualizer.FixedUpdate();
        benchmark::DoNotOptimize(visualizer.candles[kToneBar]->sizeDelta.y);
    }
    state.counters["bar4_height"] = visualizer.candles[kToneBar]->sizeDelta.y;
}
BENCHMARK(BM_VisualizerStep)->Unit(benchmark::kNanosecond);

// The reference, in the same run: the bare transform of 128 samples into 64 bins.
void BM_SpectrumTransform128(benchmark::State& state) {
    Spectrum spectrum;
    std::vector<float> samples(128), bins(64);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 4 * i / 128.0));
    for (auto _ : state) {
        spectrum.Compute(samples, bins);
        benchmark::DoNotOptimize(bins.data());
    }
}
BENCHMARK(BM_SpectrumTransform128)->Unit(benchmark::kNanosecond);

void BM_LiveSpectrumReadOut(benchmark::State& state) {
    auto mixer = Mixer::Create();
    auto source = LiveTone(*mixer);
    std::vector<float> bins(64);
    for (auto _ : state) {
        source->GetSpectrumData(bins, 0);
        benchmark::DoNotOptimize(bins.data());
    }
}
BENCHMARK(BM_LiveSpectrumReadOut)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace sc
