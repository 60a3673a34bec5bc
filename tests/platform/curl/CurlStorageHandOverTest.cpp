// The libcurl storage client against a loopback server that fails on purpose. Every download
// here hands its progress and completion over from a worker thread, so the suite also runs
// under ThreadSanitizer.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "engine/log/Log.h"
#include "platform/curl/CurlStorage.h"
#include "platform/curl/UriPath.h"
#include "support/HttpFaultServer.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kSafetyTimeout = 20s;  // only reached when a completion never comes
constexpr int64_t kMiB = 1024 * 1024;

// The standard fixes the sequence of mt19937_64, so a given size and seed yield the same bytes on
// each run, and different seeds give contents that can be told apart.
std::string RandomBytes(int64_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t word = random();
        // The last word may be cut: for a size of 10 the loop runs at 0 and 8, copying 8 bytes and
        // then 2. Without the minimum the second copy would run past the end.
        std::memcpy(bytes.data() + i, &word, std::min<size_t>(8, bytes.size() - i));
    }
    return bytes;
}

// Missing parent folders are created and an existing file is truncated. The stream is a temporary,
// so it is flushed and closed by the end of the statement and a reader can open the file right
// after.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a missing download shows up as a
// failed comparison and not as an exception.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything the callbacks of one download saw.
class Recorder {
public:
    // The callback keeps a bare pointer to this recorder, so the recorder must live until the last
    // callback has returned. It runs on a worker, hence the lock around the list that
    // WaitForProgress looks at.
    std::function<void(const StorageProgress&)> Progress() {
        return [this](const StorageProgress& p) {
            std::lock_guard lock(mutex);
            reports.push_back(p);
            if (std::this_thread::get_id() == callerThread) calledOnCallerThread = true;
            changed.notify_all();
        };
    }
    // Completions are counted, not just flagged, so that a second one for the same download can be
    // noticed by the tests.
    std::function<void(const StorageCompletion&)> Completion() {
        return [this](const StorageCompletion& c) {
            std::lock_guard lock(mutex);
            completion = c;
            ++completions;
            if (std::this_thread::get_id() == callerThread) calledOnCallerThread = true;
            changed.notify_all();
        };
    }
    void Start(IStorage& storage, const std::string& objectPath,
               const std::string& destinationUri) {
        // The reference is a temporary that is gone once the call returns, so the download has to
        // carry on without the caller holding it.
        storage.GetReference(objectPath)->GetFileAsync(destinationUri, Progress(), Completion());
    }
    bool WaitForCompletion() {
        std::unique_lock lock(mutex);
        // The predicate is tested before the first sleep, so a completion that arrived before this
        // call is not missed, and spurious wakeups are ignored. The result is false only if
        // nothing came within the time limit.
        return changed.wait_for(lock, kSafetyTimeout, [this] { return completions > 0; });
    }
    bool WaitForProgress() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kSafetyTimeout, [this] { return !reports.empty(); });
    }

    // Read after the storage is gone: its workers have been joined by then.
    std::vector<StorageProgress> reports;
    StorageCompletion completion;
    int completions = 0;
    bool calledOnCallerThread = false;

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Taken when the recorder is constructed, so build it on the same thread that calls Start;
    // otherwise the caller-thread check compares against the wrong thread.
    const std::thread::id callerThread = std::this_thread::get_id();
};

// Falls back to a static default error when there is none, so tests can read its fields without
// checking first. The result otherwise points into the completion, which must outlive it.
const StorageInnerError& FirstError(const StorageCompletion& completion) {
    static const StorageInnerError kNone{};
    if (!completion.exception || completion.exception->innerErrors.empty()) return kNone;
    return completion.exception->innerErrors.front();
}

// Gives each test a temporary folder of its own, with bucket as what the server hands out and data
// as the download target. Tests therefore cannot see each other's files, faults or request counts.
class CurlStorageHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetConsoleLevel(spdlog::level::err);
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/sc-storage-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "bucket");
        fs::create_directories(root / "data");
        server = std::make_unique<HttpFaultServer>(root / "bucket");
    }
    void TearDown() override {
        // The server goes first because it was started on a folder inside the tree that is deleted
        // next.
        server.reset();
        fs::remove_all(root);
    }

    // Puts the object straight into the folder behind the server and returns its bytes, which the
    // tests compare with the downloaded file.
    std::string AddObject(const std::string& objectPath, int64_t size, unsigned seed = 1) {
        std::string bytes = RandomBytes(size, seed);
        WriteFile(root / "bucket" / objectPath, bytes);
        return bytes;
    }
    // Both timeouts, 2 and 5 seconds, stay well below the 20 seconds a recorder waits, so a
    // download that hangs ends with an error of its own before the test gives up on it.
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
        // Created outside the inner block so that it outlives the storage, whose workers may still
        // call into it until they are joined.
        auto recorder = std::make_unique<Recorder>();
        {
            // An empty bucket argument stands for the test's own server; anything else is used as
            // the bucket address.
            auto storage =
                CreateCurlStorage(bucket.empty() ? server->BaseUrl() : bucket, std::move(options));
            recorder->Start(*storage, objectPath, destinationUri);
            EXPECT_TRUE(recorder->WaitForCompletion()) << "no completion for " << objectPath;
        }
        // Checked only after the storage is destroyed. While workers were still running, a second
        // completion could arrive after the count was read.
        EXPECT_EQ(recorder->completions, 1);
        EXPECT_FALSE(recorder->calledOnCallerThread);
        return recorder;
    }
    std::string DataUri(const std::string& name) const {
        return "file://" + (root / "data" / name).string();
    }
    // Lists the names in the data folder that contain .part-, the mark of an unfinished download.
    // Subfolders are not searched.
    std::vector<std::string> LeftoverParts() const {
        std::vector<std::string> parts;
        for (const auto& entry : fs::directory_iterator(root / "data")) {
            if (entry.path().filename().string().find(".part-") != std::string::npos) {
                parts.push_back(entry.path().filename().string());
            }
        }
        return parts;
    }

    fs::path root;
    std::unique_ptr<HttpFaultServer> server;
};

TEST_F(CurlStorageHandOverTest, DownloadReportsProgressAndStoresTheObjectIntact) {
    // A space and Hangul in the object path: encoded on the way out, decoded by the server.
    const std::string object = "videos/\xEA\xB3\xA0 cat.mp4";
    const std::string bytes = AddObject(object, 3 * kMiB + 123);
    // The destination already exists, so success also means that the old clip was replaced in
    // full.
    WriteFile(root / "data" / "cat.mp4", "an older clip");

    const auto result = Download(object, DataUri("cat.mp4"));

    ASSERT_FALSE(result->completion.isFaulted) << FirstError(result->completion).message;
    EXPECT_FALSE(result->completion.isCanceled);
    EXPECT_FALSE(result->completion.exception.has_value());
    EXPECT_EQ(ReadFile(root / "data" / "cat.mp4"), bytes);
    EXPECT_TRUE(LeftoverParts().empty());

    const auto size = static_cast<int64_t>(bytes.size());
    ASSERT_GE(result->reports.size(), 2u);
    // Byte counts may repeat but must not fall. The total may be 0 as long as it is unknown; any
    // other value must be the real size, here 3 * 1048576 + 123 = 3145851, and the last report
    // must carry it in both fields.
    int64_t previous = 0;
    for (const StorageProgress& p : result->reports) {
        EXPECT_GE(p.bytesTransferred, previous);
        EXPECT_TRUE(p.totalByteCount == 0 || p.totalByteCount == size) << p.totalByteCount;
        previous = p.bytesTransferred;
    }
    EXPECT_EQ(result->reports.back().bytesTransferred, size);
    EXPECT_EQ(result->reports.back().totalByteCount, size);
}

TEST_F(CurlStorageHandOverTest, AFailedDownloadLeavesTheDestinationAsItWas) {
    struct Case {
        const char* name;
        std::optional<HttpFaultServer::Fault> fault;
        const char* objectPath;
        int httpStatus;
        std::string messagePart;
    };
    // A status of 0 marks the rows where the answer began well but the body broke off. The short
    // body row sends 512 * 1024 = 524288 of the object's 1048576 bytes, and the message has to
    // give both numbers.
    const Case cases[] = {
        {"missing object", std::nullopt, "videos/none.mp4", 404, "HTTP 404 Not Found"},
        {"server error", HttpFaultServer::Status(500), "videos/a.mp4", 500,
         "HTTP 500 Internal Server Error"},
        {"unavailable", HttpFaultServer::Status(503), "videos/a.mp4", 503,
         "HTTP 503 Service Unavailable"},
        // A client that ignored the status would store this 1 KB error body as the clip.
        {"429 with a body", HttpFaultServer::Status(429, 1024), "videos/a.mp4", 429,
         "HTTP 429 Too Many Requests"},
        {"stream broken", HttpFaultServer::BreakAfter(256 * 1024), "videos/a.mp4", 0,
         "Transfer cut short"},
        {"connection reset", HttpFaultServer::ResetAfter(128 * 1024), "videos/a.mp4", 0,
         "Transfer cut short"},
        {"short body", HttpFaultServer::ShortBody(512 * 1024), "videos/a.mp4", 0,
         "received 524288 of 1048576 bytes"},
    };
    AddObject("videos/a.mp4", kMiB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are set by path and most rows use the same path, so one left over from the
        // previous row would hide what this row tests.
        server->ClearFaults();
        if (c.fault) server->SetFault(std::string("/") + c.objectPath, *c.fault);
        // Written again for each row, so that a row which damaged the file does not make the
        // following ones fail too.
        WriteFile(root / "data" / "a.mp4", "the previous clip");

        const auto result = Download(c.objectPath, DataUri("a.mp4"));

        EXPECT_TRUE(result->completion.isFaulted);
        EXPECT_FALSE(result->completion.isCanceled);
        ASSERT_TRUE(result->completion.exception.has_value());
        EXPECT_FALSE(result->completion.exception->message.empty());
        const StorageInnerError& error = FirstError(result->completion);
        EXPECT_TRUE(error.isStorageError);
        EXPECT_EQ(error.httpStatus, c.httpStatus);
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
        EXPECT_FALSE(error.noSpace);
        // Only refused requests must stay silent. A transfer that broke off midway may well have
        // reported the bytes it received.
        if (c.httpStatus != 0) {
            EXPECT_TRUE(result->reports.empty()) << "progress of an error body";
        }
        EXPECT_EQ(ReadFile(root / "data" / "a.mp4"), "the previous clip");
        EXPECT_TRUE(LeftoverParts().empty());
    }
}

TEST_F(CurlStorageHandOverTest, AStalledTransferTimesOut) {
    AddObject("videos/a.mp4", kMiB);
    // The stall of 30 seconds is longer than the 20 the recorder waits, so the test passes only if
    // the client gives up by itself.
    server->SetFault("/videos/a.mp4", HttpFaultServer::StallAfter(16 * 1024, 30s));
    // curl averages the speed over the last few seconds, so with a limit well above what the
    // stalled stream averages the one-second timer starts at once.
    CurlStorageOptions options = FastOptions();
    options.lowSpeedLimit = 100 * 1024;
    options.lowSpeedTime = 1s;

    const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);

    EXPECT_TRUE(result->completion.isFaulted);
    const StorageInnerError& error = FirstError(result->completion);
    EXPECT_TRUE(error.isStorageError);
    EXPECT_NE(error.message.find("timed out"), std::string::npos) << error.message;
    // Only the total is compared, since how much of the first 16 KiB was counted before the
    // timeout is not fixed.
    EXPECT_NE(error.message.find("of 1048576 bytes"), std::string::npos) << error.message;
    ASSERT_FALSE(result->reports.empty());
    EXPECT_GT(result->reports.back().bytesTransferred, 0);
    EXPECT_FALSE(fs::exists(root / "data" / "a.mp4"));
    EXPECT_TRUE(LeftoverParts().empty());
}

TEST_F(CurlStorageHandOverTest, UnreachableServersFailBeforeAnyProgress) {
    // A port that was free a moment ago: nothing listens there.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero from the initialiser, which lets the kernel pick a free one at bind.
    // getsockname then writes the chosen port back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order and must be converted before it is printed into a
    // URL.
    const int closedPort = ntohs(address.sin_port);
    ::close(listener);

    struct Case {
        std::string bucket;
        std::string messagePart;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort), "Connection refused"},
        // Either the resolver's answer or the connect timeout, whichever this machine gives.
        {"http://no-such-host.invalid", "no-such-host.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bucket);
        const auto result = Download("videos/a.mp4", DataUri("a.mp4"), FastOptions(), c.bucket);
        EXPECT_TRUE(result->completion.isFaulted);
        const StorageInnerError& error = FirstError(result->completion);
        EXPECT_TRUE(error.isStorageError);
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
        // No connection was made, so not even a report of zero bytes may appear.
        EXPECT_TRUE(result->reports.empty());
        EXPECT_FALSE(fs::exists(root / "data" / "a.mp4"));
    }
}

TEST_F(CurlStorageHandOverTest, AnUnusableDestinationFailsWithoutARequest) {
    AddObject("videos/a.mp4", 1000);
    struct Case {
        std::string destination;
        std::string messagePart;
    };
    // One folder that does not exist, one scheme that is not a local file, and one broken escape.
    // The first message must name the folder, not the file, as that is what the user has to
    // create.
    const Case cases[] = {
        {"file://" + (root / "no-such-folder" / "a.mp4").string(),
         "Destination folder does not exist: " + (root / "no-such-folder").string()},
        {"http://example.com/a.mp4", "Bad download destination"},
        {"file:///tmp/a%zz.mp4", "Bad download destination"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const auto result = Download("videos/a.mp4", c.destination);
        EXPECT_TRUE(result->completion.isFaulted);
        const StorageInnerError& error = FirstError(result->completion);
        EXPECT_TRUE(error.isStorageError);
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
        EXPECT_TRUE(result->reports.empty());
    }
    // The object does exist on the server, so a count of zero shows that the destination was
    // checked before anything was sent.
    EXPECT_EQ(server->RequestCount("/videos/a.mp4"), 0);
}

TEST_F(CurlStorageHandOverTest, ARetryAfterAFailureSucceeds) {
    const std::string bytes = AddObject("videos/a.mp4", 300 * 1024);
    // The fault is used up by one request, so the second download gets the whole object. The final
    // count of 2 then means one request per download, with no hidden retry inside the client.
    server->SetFault("/videos/a.mp4", HttpFaultServer::BreakAfter(100 * 1024).Times(1));

    EXPECT_TRUE(Download("videos/a.mp4", DataUri("a.mp4"))->completion.isFaulted);
    const auto retry = Download("videos/a.mp4", DataUri("a.mp4"));

    EXPECT_FALSE(retry->completion.isFaulted) << FirstError(retry->completion).message;
    EXPECT_EQ(ReadFile(root / "data" / "a.mp4"), bytes);
    EXPECT_EQ(server->RequestCount("/videos/a.mp4"), 2);
}

TEST_F(CurlStorageHandOverTest, DownloadsOneAfterAnotherReuseTheConnection) {
    constexpr int kCount = 6;
    for (int i = 0; i < kCount; ++i)
        AddObject("videos/" + std::to_string(i) + ".mp4", 50 * 1024, i);
    // All six downloads share this storage. The Download helper would not do here, because it
    // creates a new storage, and with it a new connection, for each call.
    auto storage = CreateCurlStorage(server->BaseUrl(), FastOptions());
    for (int i = 0; i < kCount; ++i) {
        Recorder recorder;
        recorder.Start(*storage, "videos/" + std::to_string(i) + ".mp4",
                       DataUri(std::to_string(i) + ".mp4"));
        // Waiting before the next start keeps the downloads strictly in sequence, so the
        // connection is free again each time. Overlapping ones could need more than one.
        ASSERT_TRUE(recorder.WaitForCompletion());
    }
    storage.reset();
    for (int i = 0; i < kCount; ++i)
        EXPECT_TRUE(fs::exists(root / "data" / (std::to_string(i) + ".mp4")));
    EXPECT_EQ(server->ConnectionCount(), 1);
}

TEST_F(CurlStorageHandOverTest, ParallelDownloadsEachCompleteOnce) {
    constexpr int kCount = 8;
    std::vector<std::string> contents;
    // The index is also the seed, so all eight objects differ and a mix-up between parallel
    // transfers would show as wrong contents.
    for (int i = 0; i < kCount; ++i)
        contents.push_back(AddObject("premiums/" + std::to_string(i) + ".mp4", 200 * 1024, i));
    // Declared before the storage, so that if the assertion below leaves the test early, the
    // storage and its workers go first and the recorders after them.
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
        EXPECT_FALSE(recorders[i]->completion.isFaulted);
        EXPECT_EQ(ReadFile(root / "data" / (std::to_string(i) + ".mp4")), contents[i]);
    }
}

TEST_F(CurlStorageHandOverTest, RedirectsAreFollowedUpToTheLimit) {
    const std::string bytes = AddObject("videos/a.mp4", 10 * 1024);
    server->SetFault("/videos/moved.mp4", HttpFaultServer::Redirect("/videos/a.mp4"));
    // This path redirects to itself, so only the client's limit can end the chain.
    server->SetFault("/videos/loop.mp4", HttpFaultServer::Redirect("/videos/loop.mp4"));

    const auto moved = Download("videos/moved.mp4", DataUri("moved.mp4"));
    EXPECT_FALSE(moved->completion.isFaulted) << FirstError(moved->completion).message;
    EXPECT_EQ(ReadFile(root / "data" / "moved.mp4"), bytes);

    const auto loop = Download("videos/loop.mp4", DataUri("loop.mp4"));
    EXPECT_TRUE(loop->completion.isFaulted);
    EXPECT_NE(FirstError(loop->completion).message.find("Too many redirects"), std::string::npos)
        << FirstError(loop->completion).message;
    // The first request comes on top of the redirects that were followed: a limit of 5, for
    // example, would give 6 requests. The count catches both stopping too early and going one too
    // far.
    EXPECT_EQ(server->RequestCount("/videos/loop.mp4"), 1 + FastOptions().maxRedirects);
    EXPECT_FALSE(fs::exists(root / "data" / "loop.mp4"));
}

TEST_F(CurlStorageHandOverTest, AFullDiskIsReportedAsNoSpace) {
    AddObject("videos/a.mp4", kMiB);
    WriteFile(root / "data" / "a.mp4", "the previous clip");
    CurlStorageOptions options = FastOptions();
    // The hook receives the number of bytes written so far and returns an errno value, or 0 to let
    // the write go on. The object has 1048576 bytes, so the threshold of 102400 is reached partway
    // through, when a partial file has to be cleaned up.
    options.writeFault = [](int64_t written) { return written >= 100 * 1024 ? ENOSPC : 0; };

    const auto result = Download("videos/a.mp4", DataUri("a.mp4"), options);

    EXPECT_TRUE(result->completion.isFaulted);
    const StorageInnerError& error = FirstError(result->completion);
    EXPECT_TRUE(error.noSpace);
    EXPECT_NE(error.message.find("No space left on device"), std::string::npos) << error.message;
    EXPECT_EQ(ReadFile(root / "data" / "a.mp4"), "the previous clip");
    EXPECT_TRUE(LeftoverParts().empty());
}

TEST_F(CurlStorageHandOverTest, AFileBucketCopiesThroughTheSamePath) {
    fs::create_directories(root / "demo bucket" / "videos");
    const std::string bytes = RandomBytes(2 * kMiB, 7);
    WriteFile(root / "demo bucket" / "videos" / "a.mp4", bytes);
    // The space is left unescaped on purpose, so the address has to be accepted as a person would
    // type it.
    const std::string bucket = "file://" + (root / "demo bucket").string();

    const auto copied = Download("videos/a.mp4", DataUri("a.mp4"), FastOptions(), bucket);
    EXPECT_FALSE(copied->completion.isFaulted) << FirstError(copied->completion).message;
    EXPECT_EQ(ReadFile(root / "data" / "a.mp4"), bytes);
    ASSERT_FALSE(copied->reports.empty());
    // A local copy has to report like a network download, ending with both counts at the full size
    // of 2097152 bytes.
    EXPECT_EQ(copied->reports.back().bytesTransferred, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(copied->reports.back().totalByteCount, static_cast<int64_t>(bytes.size()));

    const auto missing = Download("videos/none.mp4", DataUri("none.mp4"), FastOptions(), bucket);
    EXPECT_TRUE(missing->completion.isFaulted);
    // There is no HTTP status for a local file, so the missing object is recognised by its own
    // message.
    EXPECT_NE(FirstError(missing->completion).message.find("Object not found"), std::string::npos)
        << FirstError(missing->completion).message;
    EXPECT_FALSE(fs::exists(root / "data" / "none.mp4"));
    EXPECT_TRUE(LeftoverParts().empty());
}

TEST_F(CurlStorageHandOverTest, DestroyingTheStorageCancelsWhatIsOutstanding) {
    AddObject("videos/slow.mp4", kMiB);
    AddObject("videos/b.mp4", 1000);
    // The stall and the low speed time below are both 60 seconds, so neither can end this download
    // before the storage is destroyed. Its completion can then only come from the cancellation.
    server->SetFault("/videos/slow.mp4", HttpFaultServer::StallAfter(64 * 1024, 60s));
    CurlStorageOptions options = FastOptions();
    // With a single worker held by the stalled transfer, the second download has to wait in the
    // queue. That covers cancelling work that has not started.
    options.workerCount = 1;
    options.lowSpeedTime = 60s;

    // Declared outside the block so that they are still alive when the storage's destructor
    // reports to them.
    Recorder running, queued, late;
    std::shared_ptr<IStorageReference> reference;
    {
        auto storage = CreateCurlStorage(server->BaseUrl(), options);
        running.Start(*storage, "videos/slow.mp4", DataUri("slow.mp4"));
        // Some bytes must have arrived before going on; otherwise the first download might itself
        // still be queued, and the running case would go untested.
        ASSERT_TRUE(running.WaitForProgress());
        queued.Start(*storage, "videos/b.mp4", DataUri("b.mp4"));
        reference = storage->GetReference("videos/b.mp4");
    }
    // A reference that outlives its storage can still be asked; it answers at once.
    reference->GetFileAsync(DataUri("b.mp4"), late.Progress(), late.Completion());

    // Nothing waits here. The destructor must have delivered the first two completions before it
    // returned, and the late request must have been answered inside its own call. Cancelled is not
    // the same as failed, so isFaulted stays false.
    for (Recorder* recorder : {&running, &queued, &late}) {
        EXPECT_EQ(recorder->completions, 1);
        EXPECT_TRUE(recorder->completion.isCanceled);
        EXPECT_FALSE(recorder->completion.isFaulted);
    }
    // Cancelling must leave neither a destination file nor the partial one, even though the slow
    // download had already received data.
    EXPECT_FALSE(fs::exists(root / "data" / "slow.mp4"));
    EXPECT_FALSE(fs::exists(root / "data" / "b.mp4"));
    EXPECT_TRUE(LeftoverParts().empty());
}

}  // namespace
}  // namespace sc
