// SPDX-License-Identifier: Apache-2.0
// The start-up clean-up of download leftovers: what it removes, what it must never touch, and
// that the host runs it on the real data folder before anything else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "adapters/curl/DownloadSweep.h"
#include "adapters/curl/StorageTestSupport.h"
#include "base/Log.h"
#include "host/AppHost.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using namespace test;

constexpr const char* kRecord =
    R"({"object":"videos/x.mp4","bucket":"b","etag":"\"e\"","length":9})";

void Age(const fs::path& path, std::chrono::hours age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST(DownloadSweepTest, RemovesWhatDownloadsLeftAndNothingElse) {
    TempDir dir("sc-sweep");
    const fs::path data = dir.Path();
    struct Entry {
        const char* name;
        int64_t size;
        std::chrono::hours age;
        bool kept;
    };
    const Entry entries[] = {
        {"p1video_01.mp4", 700, 0h, true},  // a clip, even an old one
        {"preferences.db", 100, 0h, true},
        {"notes.part-1", 10, 0h, true},                   // not a download's name
        {"p1video_02.mp4.part-a1B2c3", 3000, 0h, false},  // the old temporary form
        {"p1video_03.mp4.partial", 4000, 0h, true},       // fresh, wanted: it will continue
        {"p1video_03.mp4.partial.json", 60, 0h, true},
        {"p1video_04.mp4.partial", 5000, 24h * 8, false},  // older than a week
        {"p1video_04.mp4.partial.json", 60, 24h * 8, false},
        {"gone_video_01.mp4.partial", 6000, 0h, false},  // no longer in the catalogue
        {"gone_video_01.mp4.partial.json", 60, 0h, false},
        {"p1video_05.mp4.partial", 7000, 0h, false},     // no record: cannot be continued
        {"p1video_06.mp4.partial.json", 60, 0h, false},  // a record without its partial
        {".clip-validators.json.tmp", 80, 0h, false},    // a run killed while saving
        {".clip-validators.json.Ab12Cd", 80, 1h, false},
        {".clip-validators.json.Xy34Zw", 80, 0h, true},  // another process is saving
    };
    int64_t freed = 0;
    int removed = 0;
    for (const Entry& e : entries) {
        const std::string bytes = std::string(e.name).ends_with(".json") ? std::string(kRecord)
                                                                         : std::string(e.size, 'x');
        WriteBytes(data / e.name, bytes);
        if (e.age.count() > 0) Age(data / e.name, e.age);
        if (!e.kept) {
            freed += static_cast<int64_t>(bytes.size());
            ++removed;
        }
    }
    // A partial another process is writing is left alone, wanted or not.
    WriteBytes(data / "busy_video_01.mp4.partial", "being written");
    const int held = ::open((data / "busy_video_01.mp4.partial").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const SweepResult result = SweepDownloadLeftovers(
        data.string(), [](const std::string& clip) { return clip.starts_with("p1"); });
    ::close(held);

    for (const Entry& e : entries) {
        EXPECT_EQ(fs::exists(data / e.name), e.kept) << e.name;
    }
    EXPECT_TRUE(fs::exists(data / "busy_video_01.mp4.partial"));
    EXPECT_EQ(result.removedFiles, removed);
    EXPECT_EQ(result.freedBytes, freed);
}

TEST(DownloadSweepTest, TheHostSweepsTheDataFolderAtStartUp) {
    TempDir dir("sc-sweep-host");
    const fs::path data = dir.Path() / "data";
    WriteBytes(data / "p1video_01.mp4.part-Zx81Qa", std::string(1024 * 1024, 'x'));
    WriteBytes(data / "left_video_01.mp4.partial", std::string(1024 * 1024, 'y'));
    WriteBytes(data / "left_video_01.mp4.partial.json", kRecord);
    log::ClearHistory();

    Settings settings;
    settings.headless = true;
    settings.contentDir = SC_TEST_CONTENT_DIR;
    settings.dataDir = data.string();
    settings.bucket = "ftp://nowhere/bucket";
    settings.remoteConfig = "file://" + std::string(SC_TEST_CONTENT_DIR) + "/RemoteConfig.json";
    settings.logLevel = "error";
    AppHost host(settings);

    for (const char* name : {"p1video_01.mp4.part-Zx81Qa", "left_video_01.mp4.partial",
                             "left_video_01.mp4.partial.json"}) {
        EXPECT_FALSE(fs::exists(data / name)) << name;
    }
    EXPECT_TRUE(log::HistoryContains(
        "Start-up clean-up: removed 3 leftover download file(s), 2.0 MB freed"));
    // The unusable bucket address is said once, naming the setting.
    EXPECT_EQ(log::HistoryCount("The setting --bucket cannot be used"), 1u);
    EXPECT_TRUE(log::HistoryContains("ftp://"));
}

}  // namespace
}  // namespace sc
