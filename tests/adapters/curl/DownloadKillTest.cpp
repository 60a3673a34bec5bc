// SPDX-License-Identifier: Apache-2.0
// Kill tests: a child process downloads a clip through the real storage client from nginx (slowed
// to a phone's pace) and is killed with SIGKILL at random moments, tens of times. After every
// kill the clip's real name holds either nothing or the whole clip, and nothing but the clip, its
// one partial and that partial's record is in the folder; each new run continues where the last
// one stopped, and the last one completes the clip byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/StorageTestSupport.h"
#include "base/Log.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"

namespace sc {
namespace {

using namespace test;

constexpr const char* kBucketVariable = "SC_KILL_TEST_BUCKET";
constexpr const char* kDestinationVariable = "SC_KILL_TEST_DESTINATION";
constexpr const char* kObject = "slow/clip.mp4";

// The child: one download with the app's settings, then an exit without any clean-up, as a
// process that is killed or quits would leave things. Run only by the test below.
TEST(DownloadKillChild, DISABLED_Download) {
    const char* bucket = std::getenv(kBucketVariable);
    const char* destination = std::getenv(kDestinationVariable);
    if (bucket == nullptr || destination == nullptr) GTEST_SKIP() << "run by DownloadKillTest";
    log::SetConsoleLevel(spdlog::level::off);
    auto storage = CreateCurlStorage(bucket);
    Recorder recorder;
    recorder.Start(*storage, kObject, destination);
    const bool completed = recorder.WaitForCompletion() && Succeeded(recorder.completion);
    ::_exit(completed ? 0 : 3);
}

pid_t SpawnChild(const std::string& bucket, const std::string& destination) {
    return SpawnChildTest("DownloadKillChild.DISABLED_Download",
                          {std::string(kBucketVariable) + "=" + bucket,
                           std::string(kDestinationVariable) + "=" + destination});
}

int64_t SizeOf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<int64_t>(size);
}

TEST(DownloadKillTest, KilledDownloadsNeverLeaveAPartialClipAndTheNextRunResumes) {
    constexpr int kKills = 30;
    constexpr int64_t kSize = 6 * kMiB;
    char pattern[] = "/tmp/sc-kill-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path data = root / "data";
    fs::create_directories(data);
    const std::string clip = RandomBytes(kSize, 11);
    WriteBytes(root / "bucket" / kObject, clip);
    WriteBytes(root / "bucket" / "manifest.json",
               R"({"objects": [{"path": ")" + std::string(kObject) + R"(", "size": )" +
                   std::to_string(kSize) + R"(, "sha256": ")" + Sha256Of(clip) + R"("}]})");
    // About a fifth of a second per whole clip: kills land before, during and after transfers.
    NginxServer nginx(root / "bucket", "location /slow/ { limit_rate 30m; }");
    const fs::path destination = data / "clip.mp4";
    const std::string destinationUri = "file://" + destination.string();
    const std::set<std::string> allowed = {"clip.mp4", "clip.mp4.partial", "clip.mp4.partial.json",
                                           ".clip-validators.json"};
    // A run killed while it replaced the validators leaves its temporary file.
    const auto isAllowed = [&](const std::string& name) {
        return allowed.count(name) > 0 || name.starts_with(".clip-validators.json.");
    };

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::set<int64_t> resumableStarts;  // the partial's size before each run, when it had one
    int completed = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int64_t kept = 0;
        if (fs::exists(data / "clip.mp4.partial.json")) {
            kept = SizeOf(data / "clip.mp4.partial");
            resumableStarts.insert(kept);
        }
        // Mostly while data arrives (past what the last run kept); sometimes while the child
        // starts, connects or reads the manifest.
        const bool early = std::uniform_int_distribution<int>(0, 9)(random) == 0;
        const int64_t target =
            early ? 0 : std::uniform_int_distribution<int64_t>(kept + 1, kSize)(random);
        const auto earlyDelay =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random));
        const pid_t child = SpawnChild(nginx.BaseUrl(), destinationUri);
        ASSERT_GT(child, 0);
        bool exited = false;
        const auto started = std::chrono::steady_clock::now();
        const auto deadline = started + 20s;
        for (;;) {
            int status = 0;
            exited = ::waitpid(child, &status, WNOHANG) == child;
            const auto now = std::chrono::steady_clock::now();
            if (exited || now > deadline) break;
            if (early ? now - started >= earlyDelay : SizeOf(data / "clip.mp4.partial") >= target) {
                break;
            }
            std::this_thread::sleep_for(200us);
        }
        if (!exited) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }

        const std::set<std::string> names = FolderNames(data);
        for (const std::string& name : names) EXPECT_TRUE(isAllowed(name)) << name;
        if (names.count("clip.mp4")) {
            ASSERT_EQ(ReadBytes(destination), clip) << "a clip under its name is a whole one";
            EXPECT_FALSE(names.count("clip.mp4.partial")) << "one copy at a time";
            ++completed;
            fs::remove(destination);  // fetched again by the next run
        }
    }

    if (fs::exists(data / "clip.mp4.partial.json")) {
        resumableStarts.insert(SizeOf(data / "clip.mp4.partial"));
    }
    const pid_t last = SpawnChild(nginx.BaseUrl(), destinationUri);
    int status = 0;
    ASSERT_EQ(::waitpid(last, &status, 0), last);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(destination), clip);
    for (const std::string& name : FolderNames(data)) {
        EXPECT_TRUE(name == "clip.mp4" || name.starts_with(".clip-validators.json")) << name;
    }

    // Each continued run asked for the rest of what the run before it had kept.
    int ranged = 0;
    for (const NginxServer::Request& r : nginx.Requests()) {
        if (r.path != "/" + std::string(kObject) || r.range.empty()) continue;
        ++ranged;
        const int64_t start = std::stoll(r.range.substr(6));
        EXPECT_TRUE(resumableStarts.count(start) || resumableStarts.count(start + 1)) << r.range;
    }
    EXPECT_GT(ranged, 0) << "no run continued a partial";
    std::printf("[ kill test ] %d kills, %d ranged requests, %d clips completed between kills\n",
                kKills, ranged, completed);
    fs::remove_all(root);
}

}  // namespace
}  // namespace sc
