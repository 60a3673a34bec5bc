// SPDX-License-Identifier: Apache-2.0
// The libcurl storage client against the curl command-line tool, both fetching from the same
// nginx (started here on a loopback port) in the same run, into a folder on the same disk:
//
//   BM_StorageLargeFile/1        a 50 MB clip, written behind and flushed to the disk before it is
//                                renamed into place (the client's default), vs `curl -s -o FILE`
//   BM_StorageLargeFile/0        the same without the flush (as the tool writes)
//   BM_StorageLargeFile/2        flushed only before the rename, not written behind
//   BM_StorageSmallFilesInTurn   200 clips of 100 KB one after another vs a shell loop of curl
//   BM_StorageResumeAfterBreak   a 50 MB clip whose connection drops at 45 MB, then continued:
//                                the bytes the second request moved (`resumed_bytes`)
//   BM_StorageReRunUnchanged     200 stored clips asked for again, each only if it changed (as the
//                                premium run asks), vs a shell loop of `curl -z FILE -o FILE`
//   BM_PremiumReRunUnchanged     the same through the app's premium run (its routine on a bare
//                                runtime, frames back to back), vs the same shell loop
//
// Each row's time is our side's; the counters give the tool's and `client_per_tool`, the ratio
// (below 1: ours is faster). Run: `make bench` or
//   build/soundcards_bench --benchmark_filter='Storage|Premium'

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "adapters/curl/CurlStorage.h"
#include "base/Log.h"
#include "engine/widgets/UIElement.h"
#include "features/catalogue/NamingRules.h"
#include "features/catalogue/SoundCardData.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/video/DownloadPopup.h"
#include "features/video/VideoTestRig.h"
#include "support/CuttingProxy.h"
#include "support/NginxServer.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t kLargeSize = 50 * 1024 * 1024;
constexpr int64_t kBreakAt = 45 * 1024 * 1024;
constexpr int64_t kSmallSize = 100 * 1024;
constexpr int kSmallCount = 200;

void WriteRandomFile(const fs::path& path, int64_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<char> bytes(static_cast<size_t>(size));
    for (char& b : bytes) b = static_cast<char>(random());
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

std::string SmallName(int i) {
    return VideoFileName("p1", i + 1);  // p1video_01.mp4 ... p1video_200.mp4
}

// The served folder and nginx, made once for all benchmarks of the run. The client's and the
// tool's folders are on the same disk.
class BenchBucket {
public:
    BenchBucket() {
        log::SetConsoleLevel(spdlog::level::err);
        char pattern[] = "/tmp/sc-storage-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        for (const char* folder : {"client", "tool", "premium"})
            fs::create_directories(root / folder);
        WriteRandomFile(root / "bucket" / "large.bin", kLargeSize, 1);
        for (int i = 0; i < kSmallCount; ++i) {
            WriteRandomFile(root / "bucket" / "premiums" / SmallName(i), kSmallSize,
                            static_cast<unsigned>(i + 2));
        }
        nginx = std::make_unique<test::NginxServer>(root / "bucket");
    }
    ~BenchBucket() {
        nginx.reset();
        fs::remove_all(root);
    }

    fs::path root;
    std::unique_ptr<test::NginxServer> nginx;
};

BenchBucket& Bucket() {
    static BenchBucket bucket;
    return bucket;
}

// One download, waited for; its completion.
StorageCompletion DownloadNow(IStorage& storage, const std::string& object, const fs::path& file,
                              bool unlessCurrent = false) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    StorageCompletion result;
    auto reference = storage.GetReference(object);
    const auto completion = [&](const StorageCompletion& c) {
        std::lock_guard lock(mutex);
        result = c;
        finished = true;
        done.notify_one();
    };
    if (unlessCurrent) {
        reference->GetFileUnlessCurrentAsync("file://" + file.string(), nullptr, completion);
    } else {
        reference->GetFileAsync("file://" + file.string(), nullptr, completion);
    }
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    return result;
}

// Downloads each object in turn, each started when the one before has completed.
double DownloadInTurn(IStorage& storage, const std::vector<std::pair<std::string, fs::path>>& files,
                      bool unlessCurrent = false) {
    const auto start = Clock::now();
    for (const auto& [object, destination] : files) {
        const StorageCompletion c = DownloadNow(storage, object, destination, unlessCurrent);
        if (c.isFaulted || c.isCanceled) throw std::runtime_error("download failed: " + object);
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

// Body bytes nginx sent for the small clips since request `from` (other rows' requests may be
// logged late, when nginx notices a client that went away).
int64_t SmallClipBytesSince(const BenchBucket& bucket, size_t from) {
    int64_t total = 0;
    const auto requests = bucket.nginx->Requests(from);
    for (size_t i = from; i < requests.size(); ++i) {
        if (requests[i].path.starts_with("/premiums/")) total += requests[i].bodyBytes;
    }
    return total;
}

std::vector<std::pair<std::string, fs::path>> SmallFiles(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> files;
    for (int i = 0; i < kSmallCount; ++i) {
        files.emplace_back("premiums/" + SmallName(i), folder / SmallName(i));
    }
    return files;
}

// The shell loop of the tool over the small clips; `conditional` adds -z (If-Modified-Since the
// stored file's time), so an unchanged clip is not sent again.
std::string ToolLoop(const BenchBucket& bucket, bool conditional) {
    const std::string folder = (bucket.root / "tool").string();
    const std::string base = bucket.nginx->BaseUrl() + "/premiums";
    return "for i in $(seq 1 " + std::to_string(kSmallCount) +
           "); do f=$(printf 'p1video_%02d.mp4' $i); curl -s " +
           (conditional ? "-z " + folder + "/$f " : std::string()) + "-o " + folder + "/$f " +
           base + "/$f || exit 1; done";
}

// Runs of the client over clips it has stored already, timed by `run` (its seconds), each beside
// the tool's conditional loop (after one plain loop stores the tool's copies), with the clip bytes
// nginx sent the client.
void MeasureReRuns(benchmark::State& state, BenchBucket& bucket,
                   const std::function<double()>& run) {
    RunTool(ToolLoop(bucket, false));
    const std::string command = ToolLoop(bucket, true);
    double client = 0;
    double tool = 0;
    int64_t sent = 0;
    for (auto _ : state) {
        const size_t before = bucket.nginx->Requests().size();
        const double seconds = run();
        state.SetIterationTime(seconds);
        client += seconds;
        sent += SmallClipBytesSince(bucket, before);
        tool += RunTool(command);
    }
    Report(state, client, tool);
    state.counters["client_bytes_sent"] = static_cast<double>(sent);
}

// Arg: 1 to write behind and flush the file to the disk before the rename (the client's
// default), 0 not to (as the curl tool does not), 2 to flush only at the end (no write-behind,
// as the client did before).
void BM_StorageLargeFile(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    CurlStorageOptions options;
    options.syncBeforeRename = state.range(0) != 0;
    options.writeBehind = state.range(0) == 1;
    auto storage = CreateCurlStorage(bucket.nginx->BaseUrl(), options);
    const std::vector<std::pair<std::string, fs::path>> files = {
        {"large.bin", bucket.root / "client" / "large.bin"}};
    const std::string command = "curl -s -o " + (bucket.root / "tool" / "large.bin").string() +
                                " " + bucket.nginx->BaseUrl() + "/large.bin";
    double client = 0;
    double tool = 0;
    for (auto _ : state) {
        // Both start without the file and with no dirty pages left from the one before.
        fs::remove(files[0].second);
        fs::remove(bucket.root / "tool" / "large.bin");
        ::sync();
        const double seconds = DownloadInTurn(*storage, files);
        state.SetIterationTime(seconds);
        client += seconds;
        ::sync();
        tool += RunTool(command);
    }
    state.SetBytesProcessed(state.iterations() * kLargeSize);
    Report(state, client, tool);
}
BENCHMARK(BM_StorageLargeFile)
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

void BM_StorageSmallFilesInTurn(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    auto storage = CreateCurlStorage(bucket.nginx->BaseUrl());
    const auto files = SmallFiles(bucket.root / "client");
    const std::string command = ToolLoop(bucket, false);
    double client = 0;
    double tool = 0;
    for (auto _ : state) {
        const double seconds = DownloadInTurn(*storage, files);
        state.SetIterationTime(seconds);
        client += seconds;
        tool += RunTool(command);
    }
    state.SetBytesProcessed(state.iterations() * kSmallCount * kSmallSize);
    Report(state, client, tool);
}
BENCHMARK(BM_StorageSmallFilesInTurn)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_StorageResumeAfterBreak(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    test::CuttingProxy proxy(bucket.nginx->Port());
    const fs::path file = bucket.root / "client" / "resumed.bin";
    int64_t resumed = 0;
    int64_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        // A storage of its own each time: the break is on its first (new) connection.
        auto storage = CreateCurlStorage(proxy.BaseUrl());
        const size_t before = bucket.nginx->Requests().size();
        proxy.CutNextAfter(kBreakAt);
        if (!DownloadNow(*storage, "large.bin", file).isFaulted) {
            throw std::runtime_error("the connection was not broken");
        }
        state.ResumeTiming();
        const StorageCompletion c = DownloadNow(*storage, "large.bin", file);
        state.PauseTiming();
        if (c.isFaulted || fs::file_size(file) != static_cast<uintmax_t>(kLargeSize)) {
            throw std::runtime_error("the resume failed");
        }
        resumed += c.bytesReceived;
        const auto requests = bucket.nginx->Requests(before + 2);
        for (size_t i = before; i < requests.size(); ++i) {
            if (requests[i].path == "/large.bin") sent += requests[i].bodyBytes;
        }
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["resumed_bytes"] = static_cast<double>(resumed) / n;
    state.counters["both_requests_sent_bytes"] = static_cast<double>(sent) / n;
    state.counters["object_bytes"] = static_cast<double>(kLargeSize);
}
BENCHMARK(BM_StorageResumeAfterBreak)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StorageReRunUnchanged(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    auto storage = CreateCurlStorage(bucket.nginx->BaseUrl());
    const auto files = SmallFiles(bucket.root / "client");
    DownloadInTurn(*storage, files, /*unlessCurrent=*/true);  // stored once, with validators
    MeasureReRuns(state, bucket,
                  [&] { return DownloadInTurn(*storage, files, /*unlessCurrent=*/true); });
}
BENCHMARK(BM_StorageReRunUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The premium run's scene part: the manager and its download dialog on a bare runtime.
struct PremiumScene {
    explicit PremiumScene(std::shared_ptr<IStorage> storage) {
        rig.context.storageFor = [storage](const std::string&) { return storage; };
        for (int i = 1; i <= kSmallCount; ++i) {
            catalogue.m_Items.push_back({i, 1, i, "", "", "word", "p1"});
        }
        Node& app = rig.runtime.CreateRoot("App");
        manager = &app.AddComponent<SoundCardApplicationManager>(rig.context);
        manager->souncCardData = &catalogue;
        Node& canvas = rig.runtime.CreateRoot("Canvas");
        canvas.AddCanvas();
        canvas.CreateChild("PremiumPopup").AddComponent<UIElement>("PremiumPopup");
        Node& dialog = canvas.CreateChild("DownloadPopup");
        dialog.AddComponent<UIElement>("DownloadPopup", "Uncategorized", false);
        popup = &dialog.AddComponent<DownloadPopup>(rig.context);
        popup->imageCar = &dialog.CreateChild("car");
        popup->imageCar->AddImage();
        popup->textPercent = &dialog.CreateChild("percent");
        popup->textPercent->AddText();
        popup->textInfo = &dialog.CreateChild("info");
        popup->textInfo->AddText();
        manager->downloadPopup = popup;
        rig.Frames(1);
    }
    // One whole run, frames back to back; its wall time.
    double Run() {
        const auto start = Clock::now();
        manager->DownloadPremium();
        while (popup->textInfo->text->GetText() != "Download Completed!") rig.Frames(1);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        rig.Seconds(1.6);  // the dialog closes
        return seconds;
    }

    test::VideoTestRig rig;
    SoundCardData catalogue;
    SoundCardApplicationManager* manager = nullptr;
    DownloadPopup* popup = nullptr;
};

void BM_PremiumReRunUnchanged(benchmark::State& state) {
    BenchBucket& bucket = Bucket();
    PremiumScene scene(CreateCurlStorage(bucket.nginx->BaseUrl()));
    scene.Run();  // the first run stores every clip
    MeasureReRuns(state, bucket, [&] { return scene.Run(); });
}
BENCHMARK(BM_PremiumReRunUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace sc
