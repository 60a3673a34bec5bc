// SPDX-License-Identifier: Apache-2.0
// Decoding the shipped sounds (the demo content's Sounds folder) into the mixer's format, one after
// another on one thread: what start-up spends on them, spread over its decoding threads.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adapters/ffmpeg/FfmpegAudioDecoder.h"

namespace sc {
namespace {

void BM_DecodeShippedSounds(benchmark::State& state) {
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(SC_DEFAULT_CONTENT_DIR) + "/Sounds")) {
        files.push_back(entry.path().string());
    }
    size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (const auto& file : files)
            samples += FfmpegAudioDecoder::DecodeFile(file, "s", 48000, 2)->samples.size();
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["seconds_of_sound"] = static_cast<double>(samples) / 2 / 48000;
}
BENCHMARK(BM_DecodeShippedSounds)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sc
