// SPDX-License-Identifier: Apache-2.0
// Reading one generated localization file of N rows (3 languages, every fifth text quoted with
// commas and a line break, markers in others). Reading is one pass over the text, so the time
// should grow linearly with N.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/LocalizationService.h"

namespace {

namespace fs = std::filesystem;

std::string GenerateTable(int rows) {
    std::string text = "Key,English,Korean,Indonesian\r\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        text += "Key." + n + ",";
        if (i % 5 == 0) {
            text +=
                "\"Hello, card " + n + "\nsecond line\",\"안녕, " + n + "\",\"Halo, " + n + "\"";
        } else if (i % 5 == 1) {
            text +=
                "one[comma]two " + n + ",하나[newline]둘 " + n + ",\"satu[Newline]dua " + n + "\"";
        } else {
            text += "Text number " + n + ",텍스트 " + n + ",Teks " + n;
        }
        text += "\r\n";
    }
    return text;
}

void BM_ReadLocalizationFile(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("sc-loc-bench-" + std::to_string(rows));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string text = GenerateTable(rows);
    std::ofstream(folder / "strings.csv", std::ios::binary) << text;

    for (auto _ : state) {
        auto service = std::make_unique<sc::LocalizationService>();
        service->ReadTables(folder.string());
        benchmark::DoNotOptimize(service->Get("Key.0"));
        state.PauseTiming();  // tearing the tables down is not part of reading them
        service.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
    state.counters["rows"] = rows;
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ReadLocalizationFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
