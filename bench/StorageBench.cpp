// Whole-download timings of the libcurl storage client against the curl command-line tool, both
// fetching from the same loopback server in the same run. Each benchmark's time is our client's;
// the counters give the tool's time and the ratio (below 1: our client is faster).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "platform/curl/CurlStorage.h"
#include "support/HttpFaultServer.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t kLargeSize = 50 * 1024 * 1024;
constexpr int64_t kSmallSize = 100 * 1024;
constexpr int kSmallCount = 200;

void WriteRandomFile(const fs::path& path, int64_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<char> bytes(static_cast<size_t>(size));
    for (char& b : bytes) b = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

// The served folder and the server, made once for all benchmarks of the run.
class BenchBucket {
public:
    BenchBucket() {
        log::SetConsoleLevel(spdlog::level::err);
        char pattern[] = "/tmp/sc-storage-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        fs::create_directories(root / "bucket" / "small");
        fs::create_directories(root / "client");
        fs::create_directories(root / "tool");
        WriteRandomFile(root / "bucket" / "large.bin", kLargeSize, 1);
        for (int i = 0; i < kSmallCount; ++i) {
            WriteRandomFile(root / "bucket" / "small" / (std::to_string(i) + ".bin"), kSmallSize,
                            static_cast<unsigned>(i));
        }
        server = std::make_unique<HttpFaultServer>(root / "bucket");
    }
    ~BenchBucket() {
        server.reset();
        fs::remove_all(root);
    }

    fs::path root;
    std::unique_ptr<HttpFaultServer> server;
};

BenchBucket& Bucket() {
    static BenchBucket bucket;
    return bucket;
}

// Downloads each object in turn, each started when the one before has completed.
double DownloadInTurn(IStorage& storage,
                      const std::vector<std::pair<std::string, fs::path>>& files) {
    const auto start = Clock::now();
    for (const auto& [object, destination] : files) {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool faulted = false;
        storage.GetReference(object)->GetFileAsync(
            "file://" + destination.string(), nullptr, [&](const StorageCompletion& completion) {
                std::lock_guard lock(mutex);
                finished = true;
                faulted = completion.isFaulted || completion.isCanceled;
                done.notify_one();
            });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
        if (faulted) throw std::runtime_error("download failed: " + object);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double RunTool(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(benchmark::State& state, double clientSeconds, double toolSeconds) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["client_ms"] = clientSeconds / iterations * 1000.0;
    state.counters["curl_tool_ms"] = toolSeconds / iterations * 1000.0;
    state.counters["client_per_tool"] = clientSeconds / toolSeconds;
}

// Arg: 1 to flush the file to the disk before the rename (the client's default), 0 not to
// (as the curl tool does not).
// Each iteration: our client fetches `files` one after another (the timed part), then the tool
// `command` fetches the same; the report gives both and their ratio.
void CompareInTurn(benchmark::State& state, IStorage& storage,
                   const std::vector<std::pair<std::string, fs::path>>& files,
                   const std::string& command, int64_t bytesPerIteration) {
    double client = 0;
    double tool = 0;
    for (auto _ : state) {
        const double seconds = DownloadInTurn(storage, files);
        state.SetIterationTime(seconds);
        client += seconds;
        tool += RunTool(command);
    }
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
    Report(state, client, tool);
}

void BM_StorageLargeFile(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    CurlStorageOptions options;
    options.syncBeforeRename = state.range(0) != 0;
    auto storage = CreateCurlStorage(bucket.server->BaseUrl(), options);
    const std::vector<std::pair<std::string, fs::path>> files = {
        {"large.bin", bucket.root / "client" / "large.bin"}};
    const std::string command = "curl -s -o " + (bucket.root / "tool" / "large.bin").string() +
                                " " + bucket.server->BaseUrl() + "/large.bin";
    CompareInTurn(state, *storage, files, command, kLargeSize);
}
BENCHMARK(BM_StorageLargeFile)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_StorageSmallFilesInTurn(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    CurlStorageOptions options;
    options.syncBeforeRename = state.range(0) != 0;
    auto storage = CreateCurlStorage(bucket.server->BaseUrl(), options);
    std::vector<std::pair<std::string, fs::path>> files;
    for (int i = 0; i < kSmallCount; ++i) {
        const std::string name = std::to_string(i) + ".bin";
        files.emplace_back("small/" + name, bucket.root / "client" / name);
    }
    const std::string command = "for i in $(seq 0 " + std::to_string(kSmallCount - 1) +
                                "); do curl -s -o " + (bucket.root / "tool").string() + "/$i.bin " +
                                bucket.server->BaseUrl() + "/small/$i.bin || exit 1; done";
    CompareInTurn(state, *storage, files, command, kSmallCount * kSmallSize);
}
BENCHMARK(BM_StorageSmallFilesInTurn)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace sc
