// SPDX-License-Identifier: Apache-2.0
// The storage client against a real web server: nginx serving a bucket folder with its own
// ETags, Last-Modified dates and byte ranges, behind a relay that drops the connection where a
// test asks. What went over the wire is read from nginx's access log.

#include <gtest/gtest.h>

#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/StorageTestSupport.h"
#include "base/Log.h"
#include "support/CuttingProxy.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using namespace test;

// Runs whole downloads through the storage client and checks both ends: the files left in the
// local data folder and the requests nginx logged. SetUp builds a bucket folder, an nginx serving
// it and a relay in front; PutObject fills the bucket directly on disk, and Download sends the
// client through the relay. Each Download call creates its own storage, so a second call can only
// resume or revalidate from what the first left on disk. The log is then polled through
// RequestsFor, because entries may appear after the client has finished.
class CurlStorageNginxTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetConsoleLevel(spdlog::level::err);
        fs::create_directories(root / "bucket");
        fs::create_directories(root / "data");
        nginx = std::make_unique<NginxServer>(root / "bucket");
        proxy = std::make_unique<CuttingProxy>(nginx->Port());
    }
    // The relay forwards to nginx's port, so it goes first, while the server behind it is still
    // up.
    void TearDown() override {
        proxy.reset();
        nginx.reset();
    }

    // Writes an object with a modification time of its own, so nginx gives it a new ETag even
    // when it is replaced within the same second.
    std::string PutObject(const std::string& path, int64_t size, unsigned seed) {
        std::string bytes = RandomBytes(size, seed);
        const fs::path file = root / "bucket" / path;
        WriteBytes(file, bytes);
        // The seed picks both the bytes and the age: seed 1 is dated one hour ago, seed 2 two
        // hours ago. A replacement under the same path therefore needs a different seed. Its date
        // may be older than the first one's, since an ETag is compared for equality, not order.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(seed));
        return bytes;
    }
    static CurlStorageOptions FastOptions() {
        CurlStorageOptions options;
        options.connectTimeout = 2s;
        options.lowSpeedTime = 5s;
        options.syncBeforeRename = false;
        return options;
    }
    std::unique_ptr<Recorder> Download(const std::string& objectPath, bool unlessCurrent = false) {
        // Declared outside the block below so that it outlives the storage that reports to it; the
        // storage is already destroyed when the recorder is returned.
        auto recorder = std::make_unique<Recorder>();
        {
            auto storage = CreateCurlStorage(proxy->BaseUrl(), FastOptions());
            // Only the last part of the object path is kept: "videos/a.mp4" is stored as "a.mp4"
            // directly in the data folder.
            recorder->Start(*storage, objectPath, DataUri(fs::path(objectPath).filename()),
                            unlessCurrent);
            EXPECT_TRUE(recorder->WaitForCompletion());
        }
        return recorder;
    }
    std::string DataUri(const std::string& name) const {
        return "file://" + (root / "data" / name).string();
    }
    // The requests for objects under `prefix`, in order (each storage also looks for the
    // bucket's manifest once).
    std::vector<NginxServer::Request> RequestsFor(const std::string& prefix, size_t atLeast) {
        // nginx logs a request once its reply is out, a moment after the client has it.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        std::vector<NginxServer::Request> found;
        // The list is rebuilt on each pass, and the sleep runs only if entries are still short and
        // time remains. After five seconds whatever was found is returned, so callers assert the
        // count themselves.
        do {
            found.clear();
            for (const auto& r : nginx->Requests()) {
                if (r.path.starts_with(prefix)) found.push_back(r);
            }
        } while (found.size() < atLeast && std::chrono::steady_clock::now() < deadline &&
                 (std::this_thread::sleep_for(2ms), true));
        return found;
    }
    // Sums body bytes starting at index `from`, which lets a test leave out the requests of
    // earlier runs.
    int64_t BytesFor(const std::vector<NginxServer::Request>& requests, size_t from) {
        int64_t total = 0;
        for (size_t i = from; i < requests.size(); ++i) total += requests[i].bodyBytes;
        return total;
    }

    // Must stay ahead of `root`, which is initialised from it; members are initialised in
    // declaration order.
    TempDir temp{"sc-storage-nginx"};
    fs::path root = temp.Path();
    std::unique_ptr<NginxServer> nginx;
    std::unique_ptr<CuttingProxy> proxy;
};

TEST_F(CurlStorageNginxTest, ADownloadBrokenAt60PercentResumesWithOneRangedRequest) {
    constexpr int64_t kSize = 4 * kMiB;
    const std::string bytes = PutObject("videos/a.mp4", kSize, 1);
    // With a manifest the continued file is checked whole against its hash.
    WriteBytes(root / "bucket" / "manifest.json",
               R"({"objects": [{"path": "videos/a.mp4", "size": )" + std::to_string(kSize) +
                   R"(, "sha256": ")" + Sha256Of(bytes) + R"("}]})");
    // 60 percent of 4194304 is 2516582 bytes.
    proxy->CutNextAfter(kSize * 6 / 10);

    const auto broken = Download("videos/a.mp4");
    ASSERT_EQ(FirstError(broken->completion).kind, StorageErrorKind::CutShort)
        << FirstError(broken->completion).message;
    EXPECT_EQ(FolderNames(root / "data"),
              (std::set<std::string>{"a.mp4.partial", "a.mp4.partial.json"}));
    // The size is read from disk instead of assumed, and the later checks build on it. If 2500000
    // bytes were kept, the next request must ask for "bytes=2500000-" and receive the remaining
    // 1694304.
    const auto kept = static_cast<int64_t>(fs::file_size(root / "data" / "a.mp4.partial"));
    EXPECT_GT(kept, kSize / 2);

    const auto resumed = Download("videos/a.mp4");

    ASSERT_TRUE(Succeeded(resumed->completion)) << FirstError(resumed->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes) << "byte for byte";
    const auto requests = RequestsFor("/videos/", 2);
    ASSERT_EQ(requests.size(), 2u) << "the broken request and one ranged request";
    const NginxServer::Request& ranged = requests.back();
    EXPECT_EQ(ranged.range, "bytes=" + std::to_string(kept) + "-");
    // If-Range makes the range conditional: without it, a server holding a new object would still
    // send a 206, and its tail would be joined to the old head.
    EXPECT_FALSE(ranged.ifRange.empty());
    EXPECT_EQ(ranged.status, 206);
    EXPECT_EQ(ranged.bodyBytes, kSize - kept);
    EXPECT_EQ(resumed->completion.bytesReceived, kSize - kept);
    // The read-out counts from the bytes already there.
    ASSERT_FALSE(resumed->reports.empty());
    EXPECT_GT(resumed->reports.front().bytesTransferred, kept);
    EXPECT_EQ(resumed->reports.front().totalByteCount, kSize);
    // Once the clip has its real name, the partial and its record must be gone, and only the
    // validators file stays beside it.
    EXPECT_EQ(FolderNames(root / "data"),
              std::set<std::string>({"a.mp4", ".clip-validators.json"}));
}

TEST_F(CurlStorageNginxTest, AnObjectReplacedBetweenTheBreakAndTheResumeStartsOver) {
    constexpr int64_t kSize = 2 * kMiB;
    PutObject("videos/a.mp4", kSize, 1);
    proxy->CutNextAfter(kSize / 2);
    ASSERT_TRUE(Download("videos/a.mp4")->completion.isFaulted);
    ASSERT_TRUE(fs::exists(root / "data" / "a.mp4.partial"));
    // Both size and date change, so the ETag recorded with the partial no longer matches. This
    // bucket has no manifest, so no listed hash or size can reveal the change.
    const std::string replaced = PutObject("videos/a.mp4", kSize + 1000, 2);

    const auto result = Download("videos/a.mp4");

    ASSERT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), replaced);
    const auto requests = RequestsFor("/videos/", 2);
    ASSERT_EQ(requests.size(), 2u);
    // Asked to continue only if unchanged, the server sent the new object whole.
    EXPECT_FALSE(requests.back().range.empty());
    // A 200 in reply to a ranged request carries the object from byte 0, here 2098152 bytes, so
    // the kept megabyte must be dropped and not appended to.
    EXPECT_EQ(requests.back().status, 200);
    EXPECT_EQ(requests.back().bodyBytes, kSize + 1000);
    EXPECT_FALSE(fs::exists(root / "data" / "a.mp4.partial"));
    EXPECT_FALSE(fs::exists(root / "data" / "a.mp4.partial.json"));
}

TEST_F(CurlStorageNginxTest, AReRunOverAnUnchangedBucketKeepsTheFilesAndFetchesOnlyWhatChanged) {
    std::vector<std::string> contents;
    for (int i = 0; i < 3; ++i) {
        contents.push_back(PutObject("premiums/" + std::to_string(i) + ".mp4", 300 * 1024, i + 1));
    }
    // Each download finishes before the next starts, so every run logs its requests in object
    // order. The index arithmetic below relies on that.
    const auto runAll = [&] {
        std::vector<StorageCompletion> completions;
        auto storage = CreateCurlStorage(proxy->BaseUrl(), FastOptions());
        for (int i = 0; i < 3; ++i) {
            Recorder recorder;
            recorder.Start(*storage, "premiums/" + std::to_string(i) + ".mp4",
                           DataUri(std::to_string(i) + ".mp4"), /*unlessCurrent=*/true);
            EXPECT_TRUE(recorder.WaitForCompletion());
            completions.push_back(recorder.completion);
        }
        return completions;
    };
    for (const StorageCompletion& c : runAll()) EXPECT_FALSE(c.isNotModified) << "first run";
    const auto stamp = fs::last_write_time(root / "data" / "1.mp4");
    for (const StorageCompletion& c : runAll()) {
        EXPECT_TRUE(Succeeded(c));
        EXPECT_TRUE(c.isNotModified);
        EXPECT_EQ(c.bytesReceived, 0);
    }
    // Entries 0 to 2 belong to the first run and 3 to 5 to the second.
    size_t before = 3;
    auto requests = RequestsFor("/premiums/", 6);
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(BytesFor(requests, before), 0) << "an unchanged bucket sends nothing";
    for (size_t i = before; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].status, 304);
        EXPECT_FALSE(requests[i].ifNoneMatch.empty());
    }
    EXPECT_EQ(fs::last_write_time(root / "data" / "1.mp4"), stamp) << "kept, not rewritten";

    // One object changes on the server, another one on the device: both are fetched whole.
    contents[1] = PutObject("premiums/1.mp4", 200 * 1024, 9);
    WriteBytes(root / "data" / "2.mp4", "damaged on the device");
    before = 6;
    const auto third = runAll();
    EXPECT_TRUE(third[0].isNotModified);
    EXPECT_FALSE(third[1].isNotModified);
    EXPECT_FALSE(third[2].isNotModified);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Succeeded(third[i]));
        EXPECT_EQ(ReadBytes(root / "data" / (std::to_string(i) + ".mp4")), contents[i]);
    }
    requests = RequestsFor("/premiums/", 9);
    ASSERT_EQ(requests.size(), 9u);
    // The third run starts at entry 6, so entry 7 is 1.mp4 and entry 8 is 2.mp4.
    EXPECT_EQ(requests[before + 1].status, 200);
    // The server's copy of 2.mp4 never changed, so sending its old ETag would earn a 304 and leave
    // the damaged file in place.
    EXPECT_TRUE(requests[before + 2].ifNoneMatch.empty()) << "a changed file is not vouched for";
}

}  // namespace
}  // namespace sc
