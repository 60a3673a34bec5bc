// SPDX-License-Identifier: Apache-2.0
// The libcurl storage client against a loopback server that fails on purpose. Every download
// here hands its progress and completion over from a worker thread, so the suite also runs
// under ThreadSanitizer.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "adapters/curl/BucketManifest.h"
#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/StorageTestSupport.h"
#include "adapters/ffmpeg/FfmpegProbe.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "base/Log.h"
#include "features/catalogue/NamingRules.h"
#include "support/HttpFaultServer.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using namespace test;

// The check value of "123456789" for each hash, from the algorithms' own definitions.
constexpr const char* kCheckText = "123456789";
constexpr const char* kCheckMd5 = "JfnnlDI7RTiF9RgfG2JNCw==";  // 25f9e794...1b624d0b
constexpr const char* kCheckCrc32c = "4waSgw==";               // 0xE3069283
constexpr const char* kCheckSha256 =
    "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225";

class CurlStorageHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetConsoleLevel(spdlog::level::err);
        fs::create_directories(root / "bucket");
        fs::create_directories(root / "data");
        server = std::make_unique<HttpFaultServer>(root / "bucket");
    }
    void TearDown() override { server.reset(); }

    std::string AddObject(const std::string& objectPath, int64_t size, unsigned seed = 1) {
        std::string bytes = RandomBytes(size, seed);
        WriteBytes(root / "bucket" / objectPath, bytes);
        return bytes;
    }
    void WriteManifest(const std::string& objectPath, int64_t size, const std::string& sha256) {
        WriteBytes(root / "bucket" / "manifest.json", R"({"objects": [{"path": ")" + objectPath +
                                                          R"(", "size": )" + std::to_string(size) +
                                                          R"(, "sha256": ")" + sha256 + R"("}]})");
    }
    static CurlStorageOptions FastOptions() {
        CurlStorageOptions options;
        options.connectTimeout = 2s;
        options.lowSpeedTime = 5s;
        options.syncBeforeRename = false;
        return options;
    }
    // One download on a storage of its own, which is destroyed before this returns, so the
    // recorder holds everything that will ever be reported.
    std::unique_ptr<Recorder> Download(const std::string& objectPath,
                                       const std::string& destinationUri,
                                       CurlStorageOptions options = FastOptions(),
                                       std::string bucket = {}) {
        auto recorder = std::make_unique<Recorder>();
        {
            auto storage =
                CreateCurlStorage(bucket.empty() ? server->BaseUrl() : bucket, std::move(options));
            recorder->Start(*storage, objectPath, destinationUri);
            EXPECT_TRUE(recorder->WaitForCompletion()) << "no completion for " << objectPath;
        }
        EXPECT_EQ(recorder->completions, 1);
        EXPECT_FALSE(recorder->calledOnCallerThread);
        return recorder;
    }
    std::string DataUri(const std::string& name) const {
        return "file://" + (root / "data" / name).string();
    }
    std::set<std::string> DataFolder() const { return FolderNames(root / "data"); }

    TempDir temp{"sc-storage"};
    fs::path root = temp.Path();
    std::unique_ptr<HttpFaultServer> server;
};

TEST_F(CurlStorageHandOverTest, DownloadReportsProgressAndStoresTheObjectIntact) {
    // A space and Hangul in the object path: encoded on the way out, decoded by the server.
    const std::string object = "videos/\xEA\xB3\xA0 cat.mp4";
    const std::string bytes = AddObject(object, 3 * kMiB + 123);
    WriteBytes(root / "data" / "cat.mp4", "an older clip");

    const auto result = Download(object, DataUri("cat.mp4"));

    ASSERT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
    EXPECT_FALSE(result->completion.exception.has_value());
    EXPECT_FALSE(result->completion.isNotModified);
    EXPECT_EQ(result->completion.bytesReceived, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(ReadBytes(root / "data" / "cat.mp4"), bytes);
    EXPECT_EQ(DataFolder(), std::set<std::string>{"cat.mp4"});

    const auto size = static_cast<int64_t>(bytes.size());
    ASSERT_GE(result->reports.size(), 2u);
    int64_t previous = 0;
    for (const StorageProgress& p : result->reports) {
        EXPECT_GE(p.bytesTransferred, previous);
        EXPECT_TRUE(p.totalByteCount == 0 || p.totalByteCount == size) << p.totalByteCount;
        previous = p.bytesTransferred;
    }
    EXPECT_EQ(result->reports.back().bytesTransferred, size);
    EXPECT_EQ(result->reports.back().totalByteCount, size);
}

TEST_F(CurlStorageHandOverTest, TheAppsDestinationInAFolderWithPercentSpacesAndHangulIsFound) {
    const std::string bytes = AddObject("videos/p1video_01.mp4", 100 * 1024);
    // "sale 100% 내 클립": the data folder as a user may have named it.
    const fs::path folder = root / "sale 100% \xEB\x82\xB4 \xED\x81\xB4\xEB\xA6\xBD";
    fs::create_directories(folder);

    const auto result =
        Download("videos/p1video_01.mp4", LocalVideoUrl(folder.string(), "p1video_01.mp4"));

    ASSERT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
    EXPECT_EQ(ReadBytes(folder / "p1video_01.mp4"), bytes);
    EXPECT_EQ(FolderNames(folder), std::set<std::string>{"p1video_01.mp4"});
}

TEST_F(CurlStorageHandOverTest, AFailedDownloadLeavesTheDestinationAsItWasAndSaysWhyInShort) {
    struct Case {
        const char* name;
        std::optional<HttpFaultServer::Fault> fault;
        const char* objectPath;
        StorageErrorKind kind;
        int httpStatus;
        const char* message;
    };
    const Case cases[] = {
        {"missing object", std::nullopt, "videos/none.mp4", StorageErrorKind::NotFound, 404,
         "The server has no such clip (404)."},
        {"server error", HttpFaultServer::Status(500), "videos/a.mp4", StorageErrorKind::ServerBusy,
         500, "The server is busy; try again later (500)."},
        {"forbidden", HttpFaultServer::Status(403), "videos/a.mp4", StorageErrorKind::Refused, 403,
         "The server refused the download (403)."},
        // A client that ignored the status would store this 1 KB error body as the clip.
        {"429 with a body", HttpFaultServer::Status(429, 1024), "videos/a.mp4",
         StorageErrorKind::ServerBusy, 429, "The server is busy; try again later (429)."},
        {"stream broken", HttpFaultServer::BreakAfter(256 * 1024), "videos/a.mp4",
         StorageErrorKind::CutShort, 0, "The download was cut short."},
        {"connection reset", HttpFaultServer::ResetAfter(128 * 1024), "videos/a.mp4",
         StorageErrorKind::CutShort, 0, "The download was cut short."},
        {"short body", HttpFaultServer::ShortBody(512 * 1024), "videos/a.mp4",
         StorageErrorKind::CutShort, 0, "The download was cut short."},
    };
    AddObject("videos/a.mp4", kMiB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->ClearFaults();
        if (c.fault) server->SetFault(std::string("/") + c.objectPath, *c.fault);
        WriteBytes(root / "data" / "a.mp4", "the previous clip");

        const auto result = Download(c.objectPath, DataUri("a.mp4"));

        EXPECT_TRUE(result->completion.isFaulted);
        EXPECT_FALSE(result->completion.isCanceled);
        ASSERT_TRUE(result->completion.exception.has_value());
        const StorageInnerError& error = FirstError(result->completion);
        EXPECT_TRUE(error.isStorageError);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.httpStatus, c.httpStatus);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(result->completion.exception->message, c.message);
        EXPECT_FALSE(error.noSpace);
        if (c.httpStatus != 0) {
            EXPECT_TRUE(result->reports.empty()) << "progress of an error body";
        }
        EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), "the previous clip");
        // No validator from this server: nothing can be continued, so nothing is kept.
        EXPECT_EQ(DataFolder(), std::set<std::string>{"a.mp4"});
    }
}

TEST_F(CurlStorageHandOverTest, PublishedHashesAndTheManifestAreCheckedBeforeAnythingIsStored) {
    WriteBytes(root / "bucket" / "videos" / "check.bin", kCheckText);
    const std::string path = "/videos/check.bin";
    using H = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        H headers;
        std::optional<ManifestEntry> manifest;
        bool stored;
    };
    const Case cases[] = {
        {"the server's hashes match",
         H{{"x-goog-hash", std::string("crc32c=") + kCheckCrc32c + ",md5=" + kCheckMd5},
           {"Content-MD5", kCheckMd5}},
         ManifestEntry{9, kCheckSha256}, true},
        {"md5 of x-goog-hash differs", H{{"x-goog-hash", "md5=AAAAAAAAAAAAAAAAAAAAAA=="}},
         std::nullopt, false},
        {"crc32c of x-goog-hash differs", H{{"x-goog-hash", "crc32c=AAAAAA=="}}, std::nullopt,
         false},
        {"Content-MD5 differs", H{{"Content-MD5", "AAAAAAAAAAAAAAAAAAAAAA=="}}, std::nullopt,
         false},
        {"the manifest's SHA-256 differs", H{}, ManifestEntry{9, std::string(64, 'a')}, false},
        {"the manifest's size differs from the reply's", H{}, ManifestEntry{10, kCheckSha256},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root / "bucket" / "manifest.json");
        if (c.manifest) WriteManifest("videos/check.bin", c.manifest->size, c.manifest->sha256);
        server->SetFault(path, HttpFaultServer::WithHeaders(c.headers));

        const auto result = Download("videos/check.bin", DataUri("check.bin"));

        if (c.stored) {
            EXPECT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
            EXPECT_EQ(ReadBytes(root / "data" / "check.bin"), kCheckText);
            fs::remove(root / "data" / "check.bin");
        } else {
            EXPECT_EQ(FirstError(result->completion).kind, StorageErrorKind::Damaged);
            EXPECT_EQ(FirstError(result->completion).message, "The download arrived damaged.");
        }
        EXPECT_TRUE(DataFolder().empty());
    }
}

TEST_F(CurlStorageHandOverTest, WhatIsNotAClipIsRefusedAndLeavesNothing) {
    // The host's check: the FFmpeg probe, on a real clip served as the object.
    const std::string clip = ReadBytes(MediaFixture("counter.mp4"));
    WriteBytes(root / "bucket" / "videos" / "a.mp4", clip);
    CurlStorageOptions options = FastOptions();
    options.verifyFile = ProbeVideoFile;
    struct Case {
        const char* name;
        std::optional<HttpFaultServer::Fault> fault;
        std::string served;  // put in the bucket instead of the clip when not empty
        bool withManifest;
        StorageErrorKind kind;
    };
    const Case cases[] = {
        {"a captive portal's page",
         HttpFaultServer::Body("<html>Please log in to the hotel Wi-Fi</html>", "text/html"), "",
         false, StorageErrorKind::NotAClip},
        {"an empty body", HttpFaultServer::Body("", "video/mp4"), "", false,
         StorageErrorKind::NotAClip},
        {"a text file", std::nullopt, ReadBytes(MediaFixture("text.mp4")), false,
         StorageErrorKind::NotAClip},
        {"sound without pictures", std::nullopt, ReadBytes(MediaFixture("tone.m4a")), false,
         StorageErrorKind::NotAClip},
        // Without a length, a reply that stops early looks whole to HTTP; the manifest knows.
        {"cut short without a length", HttpFaultServer::CloseAfter(int64_t(clip.size()) / 2), "",
         true, StorageErrorKind::CutShort},
        {"a clip of the right size", std::nullopt, "", true, StorageErrorKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->ClearFaults();
        if (c.fault) server->SetFault("/videos/a.mp4", *c.fault);
        const std::string& object = c.served.empty() ? clip : c.served;
        WriteBytes(root / "bucket" / "videos" / "a.mp4", object);
        fs::remove(root / "bucket" / "manifest.json");
        if (c.withManifest) {
            WriteManifest("videos/a.mp4", static_cast<int64_t>(clip.size()), Sha256Of(clip));
        }
        const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);
        if (c.kind == StorageErrorKind::Other) {
            EXPECT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
            EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), clip);
            fs::remove(root / "data" / "a.mp4");
        } else {
            EXPECT_EQ(FirstError(result->completion).kind, c.kind);
        }
        EXPECT_TRUE(DataFolder().empty()) << *DataFolder().begin();
    }
}

TEST_F(CurlStorageHandOverTest, AStalledTransferTimesOut) {
    AddObject("videos/a.mp4", kMiB);
    server->SetFault("/videos/a.mp4", HttpFaultServer::StallAfter(16 * 1024, 30s));
    // curl averages the speed over the last few seconds, so with a limit well above what the
    // stalled stream averages the one-second timer starts at once.
    CurlStorageOptions options = FastOptions();
    options.lowSpeedLimit = 100 * 1024;
    options.lowSpeedTime = 1s;

    const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);

    EXPECT_TRUE(result->completion.isFaulted);
    const StorageInnerError& error = FirstError(result->completion);
    EXPECT_EQ(error.kind, StorageErrorKind::TooSlow);
    EXPECT_EQ(error.message, "The download was too slow.");
    ASSERT_FALSE(result->reports.empty());
    EXPECT_GT(result->reports.back().bytesTransferred, 0);
    EXPECT_TRUE(log::HistoryContains("slower than 102400 bytes a second for 1 s, received"))
        << "the detail goes to the log";
    EXPECT_TRUE(DataFolder().empty());
}

TEST_F(CurlStorageHandOverTest, UnreachableServersFailBeforeAnyProgress) {
    // A port that was free a moment ago: nothing listens there.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int closedPort = ntohs(address.sin_port);
    ::close(listener);

    for (const std::string& bucket : {"http://127.0.0.1:" + std::to_string(closedPort),
                                      std::string("http://no-such.invalid")}) {
        SCOPED_TRACE(bucket);
        log::ClearHistory();
        const auto result = Download("videos/a.mp4", DataUri("a.mp4"), FastOptions(), bucket);
        EXPECT_TRUE(result->completion.isFaulted);
        const StorageInnerError& error = FirstError(result->completion);
        EXPECT_EQ(error.kind, StorageErrorKind::Unreachable);
        EXPECT_EQ(error.message, "Could not reach the server.");
        EXPECT_TRUE(result->reports.empty());
        EXPECT_TRUE(log::HistoryContains(bucket)) << "the log names the address";
        EXPECT_TRUE(DataFolder().empty());
    }
}

TEST_F(CurlStorageHandOverTest, AnUnusableDestinationOrBucketFailsWithoutARequest) {
    AddObject("videos/a.mp4", 1000);
    struct Case {
        std::string destination;
        std::string bucket;
        const char* message;
    };
    const Case cases[] = {
        {"file://" + (root / "no-such-folder" / "a.mp4").string(), "",
         "The clip's place on this device is not usable."},
        {"http://example.com/a.mp4", "", "The clip's place on this device is not usable."},
        {DataUri("a.mp4"), "ftp://127.0.0.1/bucket", "The clip server's address is not usable."},
        {DataUri("a.mp4"), "http://bad host/", "The clip server's address is not usable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination + " " + c.bucket);
        const auto result = Download("videos/a.mp4", c.destination, FastOptions(), c.bucket);
        EXPECT_TRUE(result->completion.isFaulted);
        const StorageInnerError& error = FirstError(result->completion);
        EXPECT_EQ(error.kind, StorageErrorKind::BadAddress);
        EXPECT_EQ(error.message, c.message);
        EXPECT_TRUE(result->reports.empty());
    }
    EXPECT_EQ(server->RequestCount("/videos/a.mp4"), 0);
    EXPECT_TRUE(DataFolder().empty());
}

TEST_F(CurlStorageHandOverTest, ARetryAfterAFailureSucceeds) {
    const std::string bytes = AddObject("videos/a.mp4", 300 * 1024);
    server->SetFault("/videos/a.mp4", HttpFaultServer::BreakAfter(100 * 1024).Times(1));

    EXPECT_TRUE(Download("videos/a.mp4", DataUri("a.mp4"))->completion.isFaulted);
    const auto retry = Download("videos/a.mp4", DataUri("a.mp4"));

    EXPECT_TRUE(Succeeded(retry->completion)) << FirstError(retry->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
    EXPECT_EQ(server->RequestCount("/videos/a.mp4"), 2);
}

TEST_F(CurlStorageHandOverTest, DownloadsOneAfterAnotherReuseTheConnection) {
    constexpr int kCount = 6;
    for (int i = 0; i < kCount; ++i)
        AddObject("videos/" + std::to_string(i) + ".mp4", 50 * 1024, i);
    auto storage = CreateCurlStorage(server->BaseUrl(), FastOptions());
    for (int i = 0; i < kCount; ++i) {
        Recorder recorder;
        recorder.Start(*storage, "videos/" + std::to_string(i) + ".mp4",
                       DataUri(std::to_string(i) + ".mp4"));
        ASSERT_TRUE(recorder.WaitForCompletion());
    }
    storage.reset();
    for (int i = 0; i < kCount; ++i)
        EXPECT_TRUE(fs::exists(root / "data" / (std::to_string(i) + ".mp4")));
    // The manifest is looked for once, on the same connection.
    EXPECT_EQ(server->RequestCount("/manifest.json"), 1);
    EXPECT_EQ(server->ConnectionCount(), 1);
}

TEST_F(CurlStorageHandOverTest, ParallelDownloadsEachCompleteOnce) {
    constexpr int kCount = 8;
    std::vector<std::string> contents;
    for (int i = 0; i < kCount; ++i)
        contents.push_back(AddObject("premiums/" + std::to_string(i) + ".mp4", 200 * 1024, i));
    std::vector<std::unique_ptr<Recorder>> recorders;
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), FastOptions());
        for (int i = 0; i < kCount; ++i) {
            recorders.push_back(std::make_unique<Recorder>());
            recorders.back()->Start(*storage, "premiums/" + std::to_string(i) + ".mp4",
                                    DataUri(std::to_string(i) + ".mp4"));
        }
        for (auto& recorder : recorders) ASSERT_TRUE(recorder->WaitForCompletion());
    }
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recorders[i]->completions, 1);
        EXPECT_TRUE(Succeeded(recorders[i]->completion));
        EXPECT_EQ(ReadBytes(root / "data" / (std::to_string(i) + ".mp4")), contents[i]);
    }
    EXPECT_EQ(server->RequestCount("/manifest.json"), 1) << "read once for all workers";
}

TEST_F(CurlStorageHandOverTest, ASecondRequestForTheSameDestinationJoinsTheDownloadUnderWay) {
    const std::string bytes = AddObject("videos/a.mp4", kMiB);
    server->SetFault("/videos/a.mp4", HttpFaultServer::StallAfter(64 * 1024, 300ms).Times(1));
    Recorder first, second, later;
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), FastOptions());
        first.Start(*storage, "videos/a.mp4", DataUri("a.mp4"));
        ASSERT_TRUE(first.WaitForProgress());
        // Asked again while it stalls (undock, dock, play): the same destination joins.
        second.Start(*storage, "videos/a.mp4", DataUri("a.mp4"));
        ASSERT_TRUE(first.WaitForCompletion());
        ASSERT_TRUE(second.WaitForCompletion());
        // Once it has completed, a request is a download of its own again.
        later.Start(*storage, "videos/a.mp4", DataUri("a.mp4"));
        ASSERT_TRUE(later.WaitForCompletion());
    }
    EXPECT_EQ(server->RequestCount("/videos/a.mp4"), 2);
    for (Recorder* r : {&first, &second, &later}) {
        EXPECT_EQ(r->completions, 1);
        EXPECT_TRUE(Succeeded(r->completion));
        ASSERT_FALSE(r->reports.empty());
        EXPECT_EQ(r->reports.back().bytesTransferred, kMiB);
    }
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
    EXPECT_EQ(DataFolder(), std::set<std::string>{"a.mp4"});
}

TEST_F(CurlStorageHandOverTest, RedirectsAreFollowedUpToTheLimitAndNeverFromHttpsToHttp) {
    const std::string bytes = AddObject("videos/a.mp4", 10 * 1024);
    server->SetFault("/videos/moved.mp4", HttpFaultServer::Redirect("/videos/a.mp4"));
    server->SetFault("/videos/loop.mp4", HttpFaultServer::Redirect("/videos/loop.mp4"));

    const auto moved = Download("videos/moved.mp4", DataUri("moved.mp4"));
    EXPECT_TRUE(Succeeded(moved->completion)) << FirstError(moved->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "moved.mp4"), bytes);

    const auto loop = Download("videos/loop.mp4", DataUri("loop.mp4"));
    EXPECT_EQ(FirstError(loop->completion).message,
              "The server sent the download round in circles.");
    EXPECT_EQ(server->RequestCount("/videos/loop.mp4"), 1 + FastOptions().maxRedirects);
    EXPECT_FALSE(fs::exists(root / "data" / "loop.mp4"));

    // An https bucket whose server sends the download to plain http, and one to https.
    HttpFaultServer secure(root / "bucket", HttpFaultServer::Transport::Https);
    secure.SetFault("/videos/down.mp4",
                    HttpFaultServer::Redirect(server->BaseUrl() + "/videos/a.mp4"));
    secure.SetFault("/videos/up.mp4",
                    HttpFaultServer::Redirect(secure.BaseUrl() + "/videos/a.mp4"));
    CurlStorageOptions options = FastOptions();
    options.caBundlePath = secure.CertificatePath();
    const int plainRequests = server->RequestCount("/videos/a.mp4");

    const auto down = Download("videos/down.mp4", DataUri("down.mp4"), options, secure.BaseUrl());
    EXPECT_EQ(FirstError(down->completion).kind, StorageErrorKind::UnsafeRedirect);
    EXPECT_EQ(FirstError(down->completion).message,
              "The server sent the download to an unsafe address.");
    EXPECT_EQ(server->RequestCount("/videos/a.mp4"), plainRequests) << "never asked over http";
    EXPECT_TRUE(log::HistoryContains("refused a redirect to " + server->BaseUrl()));
    EXPECT_FALSE(fs::exists(root / "data" / "down.mp4"));

    const auto up = Download("videos/up.mp4", DataUri("up.mp4"), options, secure.BaseUrl());
    EXPECT_TRUE(Succeeded(up->completion)) << FirstError(up->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "up.mp4"), bytes);
}

TEST_F(CurlStorageHandOverTest, AFullDiskIsReportedAsNoSpaceAndFreesWhatItWrote) {
    AddObject("videos/a.mp4", kMiB);
    WriteBytes(root / "data" / "a.mp4", "the previous clip");
    CurlStorageOptions options = FastOptions();
    options.writeFault = [](int64_t written) { return written >= 100 * 1024 ? ENOSPC : 0; };

    const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);

    const StorageInnerError& error = FirstError(result->completion);
    EXPECT_TRUE(error.noSpace);
    EXPECT_EQ(error.kind, StorageErrorKind::NoSpace);
    EXPECT_EQ(error.message, "There is not enough space on this device.");
    EXPECT_TRUE(log::HistoryContains("No space left on device"));
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), "the previous clip");
    EXPECT_EQ(DataFolder(), std::set<std::string>{"a.mp4"});
}

TEST_F(CurlStorageHandOverTest, AFileBucketCopiesThroughTheSamePathAndItsManifest) {
    const fs::path bucket = root / "demo bucket 100%";
    const std::string bytes = RandomBytes(2 * kMiB, 7);
    WriteBytes(bucket / "videos" / "a.mp4", bytes);
    WriteBytes(bucket / "videos" / "b.mp4", "not what the manifest says");
    WriteBytes(bucket / "manifest.json",
               R"({"objects": [{"path": "videos/a.mp4", "size": )" + std::to_string(bytes.size()) +
                   R"(, "sha256": ")" + Sha256Of(bytes) +
                   R"("}, {"path": "videos/b.mp4", "size": 26, "sha256": ")" +
                   std::string(64, '0') + R"("}]})");
    const std::string address = "file://" + bucket.string();

    const auto copied = Download("videos/a.mp4", DataUri("a.mp4"), FastOptions(), address);
    EXPECT_TRUE(Succeeded(copied->completion)) << FirstError(copied->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
    ASSERT_FALSE(copied->reports.empty());
    EXPECT_EQ(copied->reports.back().bytesTransferred, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(copied->reports.back().totalByteCount, static_cast<int64_t>(bytes.size()));

    const auto damaged = Download("videos/b.mp4", DataUri("b.mp4"), FastOptions(), address);
    EXPECT_EQ(FirstError(damaged->completion).kind, StorageErrorKind::Damaged);

    const auto missing = Download("videos/none.mp4", DataUri("none.mp4"), FastOptions(), address);
    EXPECT_EQ(FirstError(missing->completion).message, "The bucket has no such clip.");
    EXPECT_EQ(DataFolder(), std::set<std::string>{"a.mp4"});
}

TEST_F(CurlStorageHandOverTest, ADamagedManifestIsLoggedOnceAndIgnored) {
    const std::string bytes = AddObject("videos/a.mp4", 1000);
    AddObject("videos/b.mp4", 1000, 2);
    WriteBytes(root / "bucket" / "manifest.json", R"({"objects": [{"path": "/videos/a.mp4"}]})");
    log::ClearHistory();
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), FastOptions());
        for (const char* name : {"a.mp4", "b.mp4"}) {
            Recorder recorder;
            recorder.Start(*storage, std::string("videos/") + name, DataUri(name));
            ASSERT_TRUE(recorder.WaitForCompletion());
            EXPECT_TRUE(Succeeded(recorder.completion)) << FirstError(recorder.completion).message;
        }
    }
    EXPECT_EQ(log::HistoryCount("is damaged and not used"), 1u);
    EXPECT_EQ(server->RequestCount("/manifest.json"), 1);
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
}

TEST_F(CurlStorageHandOverTest, AManifestPastItsSizeLimitIsNotReadAndNotUsed) {
    const std::string bytes = AddObject("videos/a.mp4", 1000);
    // Well-formed, and wrong about the object: it would fail the download if it were used.
    WriteBytes(root / "bucket" / "manifest.json",
               R"({"objects": [{"path": "videos/a.mp4", "size": 1000, "sha256": ")" +
                   std::string(64, '0') + R"("}]})" + std::string(16 * kMiB, ' '));
    log::ClearHistory();

    const auto result = Download("videos/a.mp4", DataUri("a.mp4"));

    EXPECT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
    EXPECT_TRUE(log::HistoryContains("is damaged and not used"));
    EXPECT_TRUE(log::HistoryContains("larger than"));
}

TEST_F(CurlStorageHandOverTest, SecretsOfTheAddressNeverReachTheLog) {
    log::ClearHistory();
    const std::string bucket =
        "http://reader:hunter2@127.0.0.1:" + std::to_string(server->Port()) + "/?token=s3cr3t";
    const auto result = Download("videos/none.mp4", DataUri("none.mp4"), FastOptions(), bucket);
    EXPECT_EQ(FirstError(result->completion).httpStatus, 404);
    bool named = false;
    for (const std::string& line : log::History()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
        named = named || line.find("/videos/none.mp4") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the failure is logged with the object's address";
}

TEST_F(CurlStorageHandOverTest, DestroyingTheStorageCancelsWhatIsOutstanding) {
    AddObject("videos/slow.mp4", kMiB);
    AddObject("videos/b.mp4", 1000);
    server->SetFault("/videos/slow.mp4", HttpFaultServer::StallAfter(64 * 1024, 60s));
    CurlStorageOptions options = FastOptions();
    options.workerCount = 1;
    options.lowSpeedTime = 60s;

    Recorder running, queued, late;
    std::shared_ptr<IStorageReference> reference;
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), options);
        running.Start(*storage, "videos/slow.mp4", DataUri("slow.mp4"));
        ASSERT_TRUE(running.WaitForProgress());
        queued.Start(*storage, "videos/b.mp4", DataUri("b.mp4"));
        reference = storage->GetReference("videos/b.mp4");
    }
    // A reference that outlives its storage can still be asked; it answers at once.
    reference->GetFileAsync(DataUri("b.mp4"), late.Progress(), late.Completion());

    for (Recorder* recorder : {&running, &queued, &late}) {
        EXPECT_EQ(recorder->completions, 1);
        EXPECT_TRUE(recorder->completion.isCanceled);
        EXPECT_FALSE(recorder->completion.isFaulted);
    }
    EXPECT_TRUE(DataFolder().empty()) << "nothing to continue from this server";
}

TEST_F(CurlStorageHandOverTest, ABadServerCostsNoMoreThanOneClipsBoundAndOneTransfersDeadline) {
    struct Case {
        const char* name;
        HttpFaultServer::Fault fault;
        int64_t listedSize;  // in the manifest; 0: not listed
        StorageErrorKind kind;
        const char* message;
        bool anyBody;  // some of the body was stored (and reported) before it was stopped
    };
    constexpr int64_t kBound = 2 * kMiB;
    const Case cases[] = {
        {"endless body without a length, not listed", HttpFaultServer::Endless(), 0,
         StorageErrorKind::TooLarge, "The server sent a file too large to be a clip.", true},
        {"endless body without a length, listed", HttpFaultServer::Endless(), kMiB,
         StorageErrorKind::Damaged, "The download arrived damaged.", true},
        {"a length past the bound, not listed", HttpFaultServer::Endless(10 * 1024 * kMiB), 0,
         StorageErrorKind::TooLarge, "The server sent a file too large to be a clip.", false},
        {"listed past the bound", HttpFaultServer::Endless(), 4 * kMiB, StorageErrorKind::TooLarge,
         "The server sent a file too large to be a clip.", false},
        // Stopped by the floor: below 1 KiB/s for a second.
        {"one byte a second", HttpFaultServer::Trickle(1), 0, StorageErrorKind::TooSlow,
         "The download was too slow.", true},
        // Above the floor, but the 512 KiB object at 8 KiB/s would take a minute; its size
        // allows 0.5 s + 1 s.
        {"a trickle above the floor", HttpFaultServer::Trickle(8 * 1024), 0,
         StorageErrorKind::TooSlow, "The download was too slow.", true},
    };
    AddObject("videos/a.mp4", 512 * 1024);
    CurlStorageOptions options = FastOptions();
    options.maxObjectBytes = kBound;
    options.lowSpeedLimit = 1024;
    options.lowSpeedTime = 1s;
    options.deadlineGrace = 500ms;
    options.deadlineRate = 512 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::ClearHistory();
        server->ClearFaults();
        server->SetFault("/videos/a.mp4", c.fault);
        fs::remove(root / "bucket" / "manifest.json");
        if (c.listedSize > 0) WriteManifest("videos/a.mp4", c.listedSize, std::string(64, 'a'));
        WriteBytes(root / "data" / "a.mp4", "the previous clip");
        const int64_t sentBefore = server->SentBytes();

        const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);

        EXPECT_TRUE(result->completion.isFaulted);
        EXPECT_EQ(FirstError(result->completion).kind, c.kind);
        EXPECT_EQ(FirstError(result->completion).message, c.message);
        EXPECT_EQ(!result->reports.empty(), c.anyBody);
        for (const StorageProgress& p : result->reports) EXPECT_LE(p.bytesTransferred, kBound);
        EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), "the previous clip");
        EXPECT_EQ(DataFolder(), std::set<std::string>{"a.mp4"}) << "nothing of it is left";
        // What the socket buffers hold beyond the bound, no more: the transfer was stopped.
        EXPECT_LT(server->SentBytes() - sentBefore, kBound + 32 * kMiB);
    }
    EXPECT_TRUE(log::HistoryContains("not done within the 1 s its size allows"));
}

TEST_F(CurlStorageHandOverTest, StalledTransfersNeverKeepAnotherClipWaiting) {
    const std::string bytes = AddObject("videos/next.mp4", 100 * 1024);
    CurlStorageOptions options = FastOptions();
    options.workerCount = 3;
    options.maxWorkerCount = 4;
    options.lowSpeedTime = 60s;
    std::vector<std::unique_ptr<Recorder>> stalled;
    Recorder next;
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), options);
        for (int i = 0; i < 3; ++i) {
            const std::string object = "videos/stall" + std::to_string(i) + ".mp4";
            AddObject(object, kMiB, i);
            server->SetFault("/" + object, HttpFaultServer::StallAfter(16 * 1024, 60s));
            stalled.push_back(std::make_unique<Recorder>());
            stalled.back()->Start(*storage, object, DataUri("stall" + std::to_string(i) + ".mp4"));
        }
        for (auto& recorder : stalled) ASSERT_TRUE(recorder->WaitForProgress());
        // Every worker is stuck; the clip the child asks for now still comes.
        next.Start(*storage, "videos/next.mp4", DataUri("next.mp4"));
        ASSERT_TRUE(next.WaitForCompletion());
        EXPECT_TRUE(Succeeded(next.completion)) << FirstError(next.completion).message;
        for (auto& recorder : stalled) EXPECT_EQ(recorder->completions, 0);
    }
    EXPECT_EQ(ReadBytes(root / "data" / "next.mp4"), bytes);
    for (auto& recorder : stalled) EXPECT_TRUE(recorder->completion.isCanceled);
}

TEST_F(CurlStorageHandOverTest, ACallerThatGivesUpIsToldAtOnceAndACallerThatJoinedGoesOn) {
    const std::string bytes = AddObject("videos/a.mp4", kMiB);
    AddObject("videos/b.mp4", kMiB, 2);
    const std::string next = AddObject("videos/c.mp4", 1000, 3);
    server->SetFault("/videos/a.mp4", HttpFaultServer::StallAfter(64 * 1024, 1500ms).Times(1));
    server->SetFault("/videos/b.mp4", HttpFaultServer::StallAfter(64 * 1024, 60s));
    // One worker: a transfer that did not stop would keep the next download waiting.
    CurlStorageOptions options = FastOptions();
    options.lowSpeedTime = 60s;
    options.workerCount = 1;
    options.maxWorkerCount = 1;
    Recorder leaving, staying, alone, after;
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), options);
        auto first = storage->GetReference("videos/a.mp4");
        first->GetFileAsync(DataUri("a.mp4"), leaving.Progress(), leaving.Completion());
        ASSERT_TRUE(leaving.WaitForProgress());
        staying.Start(*storage, "videos/a.mp4", DataUri("a.mp4"));
        first->Cancel();
        ASSERT_TRUE(leaving.WaitForCompletion());
        EXPECT_TRUE(leaving.completion.isCanceled);
        EXPECT_EQ(staying.completions, 0) << "still stalled, for the caller that stays";
        ASSERT_TRUE(staying.WaitForCompletion());

        // Nobody else waits for this one: the transfer itself stops, long before its stall ends,
        // and the worker takes the next download.
        auto only = storage->GetReference("videos/b.mp4");
        only->GetFileAsync(DataUri("b.mp4"), alone.Progress(), alone.Completion());
        ASSERT_TRUE(alone.WaitForProgress());
        only->Cancel();
        ASSERT_TRUE(alone.WaitForCompletion());
        after.Start(*storage, "videos/c.mp4", DataUri("c.mp4"));
        ASSERT_TRUE(after.WaitForCompletion());
    }
    EXPECT_TRUE(Succeeded(staying.completion)) << FirstError(staying.completion).message;
    EXPECT_TRUE(alone.completion.isCanceled);
    EXPECT_TRUE(Succeeded(after.completion)) << FirstError(after.completion).message;
    EXPECT_EQ(leaving.completions + staying.completions + alone.completions, 3);
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
    EXPECT_EQ(ReadBytes(root / "data" / "c.mp4"), next);
    EXPECT_EQ(DataFolder(), (std::set<std::string>{"a.mp4", "c.mp4"}))
        << "no validator: nothing to continue";
}

TEST_F(CurlStorageHandOverTest, AFinishedDownloadIsMovedIntoPlaceWhileItsPartialIsStillLocked) {
    const std::string bytes = AddObject("videos/a.mp4", 256 * 1024);
    Recorder other;
    bool lockedAtRename = false;
    auto otherCopy = CreateCurlStorage(server->BaseUrl(), FastOptions());
    CurlStorageOptions options = FastOptions();
    options.beforeRename = [&](const std::string& partialPath) {
        const int fd = ::open(partialPath.c_str(), O_RDONLY | O_CLOEXEC);
        lockedAtRename = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        // Another copy of the app asks for the same clip at this moment.
        other.Start(*otherCopy, "videos/a.mp4", DataUri("a.mp4"));
        other.WaitForCompletion();
    };

    const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);

    EXPECT_TRUE(Succeeded(result->completion)) << FirstError(result->completion).message;
    EXPECT_TRUE(lockedAtRename);
    EXPECT_EQ(FirstError(other.completion).kind, StorageErrorKind::Busy);
    EXPECT_EQ(ReadBytes(root / "data" / "a.mp4"), bytes);
    EXPECT_EQ(DataFolder(), std::set<std::string>{"a.mp4"});
}

// The bundled demo bucket: the content build writes its manifest, and every clip in it passes
// the manifest and the host's probe on its way into a data folder.
TEST(DemoBucketTest, EveryClipPassesTheBucketManifestAndTheProbe) {
    const fs::path bucket = fs::path(SC_TEST_CONTENT_DIR) / "bucket";
    ASSERT_TRUE(fs::exists(bucket / "manifest.json"));
    char pattern[] = "/tmp/sc-demo-bucket-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path data = pattern;
    log::ClearHistory();
    CurlStorageOptions options;
    options.syncBeforeRename = false;
    options.verifyFile = ProbeVideoFile;
    int count = 0;
    {
        auto storage = CreateCurlStorage("file://" + bucket.string(), options);
        for (const auto& entry : fs::recursive_directory_iterator(bucket)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".mp4") continue;
            const std::string object = fs::relative(entry.path(), bucket).string();
            const fs::path target = data / (std::to_string(count++) + ".mp4");
            Recorder recorder;
            recorder.Start(*storage, object, "file://" + target.string());
            ASSERT_TRUE(recorder.WaitForCompletion());
            EXPECT_TRUE(Succeeded(recorder.completion))
                << object << ": " << FirstError(recorder.completion).message;
        }
    }
    EXPECT_GT(count, 0);
    EXPECT_TRUE(log::HistoryContains("objects")) << "the manifest was read";
    EXPECT_EQ(log::HistoryCount("Bucket manifest"), 1u);
    fs::remove_all(data);
}

}  // namespace
}  // namespace sc
