// SPDX-License-Identifier: Apache-2.0
// A download that fills the disk, for real: a child process downloads into a small tmpfs of its
// own (a private mount, so nothing of it is seen outside; needs the right to mount, else that
// row is skipped) or under a file-size limit (RLIMIT_FSIZE, which any process may set). Each
// download must end with the short message and leave nothing behind, whichever check stops it:
// the free space looked at before the body, the reserve while writing, or the system's own
// "no space" or "file too large".

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <sstream>

#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/StorageTestSupport.h"
#include "base/Log.h"
#include "support/ChildProcess.h"
#include "support/HttpFaultServer.h"
#include "support/PrivateMount.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using namespace test;

constexpr const char* kBucketVariable = "SC_FULL_DISK_BUCKET";
constexpr const char* kFolderVariable = "SC_FULL_DISK_FOLDER";
constexpr const char* kModeVariable = "SC_FULL_DISK_MODE";
constexpr const char* kReportVariable = "SC_FULL_DISK_REPORT";
constexpr int kCannotMount = 77;

struct ChildCase {
    const char* name;
    const char* object;
    int64_t minFreeBytes;
    const char* detail;  // what the log says stopped it
};
// tmpfs: 4 MiB. "big" is an 8 MiB object with its length; "endless" has none.
const ChildCase kTmpfsCases[] = {
    {"announced larger than the free space", "videos/big.mp4", kMiB,
     "the clip needs 8388608 bytes"},
    {"no length, stopped at the reserve", "videos/endless.mp4", kMiB, "would keep less than"},
    // The last look at the free space or the system's own ENOSPC, whichever comes first.
    {"no length, no reserve kept", "videos/endless.mp4", 0, "/clip.mp4.partial"},
};
// A 1 MiB file-size limit.
const ChildCase kLimitCases[] = {
    {"no length, past the file-size limit", "videos/endless.mp4", 0, "File too large"},
    {"a length, past the file-size limit", "videos/big.mp4", 0, "File too large"},
};

// The child: each case's download, reported as "name|kind|message|detail seen|files left".
TEST(DownloadFullDiskChild, DISABLED_Downloads) {
    const char* bucket = std::getenv(kBucketVariable);
    const char* folder = std::getenv(kFolderVariable);
    const char* mode = std::getenv(kModeVariable);
    const char* reportPath = std::getenv(kReportVariable);
    if (!bucket || !folder || !mode || !reportPath) GTEST_SKIP() << "run by DownloadFullDisk";
    log::SetConsoleLevel(spdlog::level::off);
    const bool tmpfs = std::string(mode) == "tmpfs";
    std::ostringstream report;
    if (tmpfs) {
        if (!MountPrivateTmpfs(folder, "4m")) ::_exit(kCannotMount);
    } else {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(kMiB), static_cast<rlim_t>(kMiB)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const ChildCase& c : tmpfs ? std::vector(std::begin(kTmpfsCases), std::end(kTmpfsCases))
                                    : std::vector(std::begin(kLimitCases), std::end(kLimitCases))) {
        CurlStorageOptions options;
        options.syncBeforeRename = false;
        options.minFreeBytes = c.minFreeBytes;
        Recorder recorder;
        {
            auto storage = CreateCurlStorage(bucket, options);
            recorder.Start(*storage, c.object, "file://" + std::string(folder) + "/clip.mp4");
            recorder.WaitForCompletion();
        }
        std::string left;
        for (const std::string& name : FolderNames(folder)) left += name + " ";
        report << c.name << "|" << static_cast<int>(FirstError(recorder.completion).kind) << "|"
               << FirstError(recorder.completion).message << "|"
               << (log::HistoryContains(c.detail) ? "yes" : "no") << "|" << left << "\n";
        log::ClearHistory();
    }
    // Written last, and after the limit no longer matters: the report is small.
    std::ofstream(reportPath) << report.str();
    ::_exit(0);
}

class DownloadFullDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(DownloadFullDisk, TheDownloadSaysThereIsNoSpaceAndLeavesNothing) {
    TempDir temp("sc-full-disk");
    WriteBytes(temp.Path() / "bucket" / "videos" / "big.mp4", RandomBytes(8 * kMiB, 3));
    fs::create_directories(temp.Path() / "data");
    HttpFaultServer server(temp.Path() / "bucket");
    server.SetFault("/videos/endless.mp4", HttpFaultServer::Endless());
    const std::string reportPath = temp.File("report.txt");

    const pid_t child =
        SpawnChildTest("DownloadFullDiskChild.DISABLED_Downloads",
                       {std::string(kBucketVariable) + "=" + server.BaseUrl(),
                        std::string(kFolderVariable) + "=" + (temp.Path() / "data").string(),
                        std::string(kModeVariable) + "=" + GetParam(),
                        std::string(kReportVariable) + "=" + reportPath});
    ASSERT_GT(child, 0);
    const int exitCode = WaitForChild(child);
    if (exitCode == kCannotMount) GTEST_SKIP() << "no right to mount a tmpfs here";
    ASSERT_EQ(exitCode, 0);

    std::istringstream lines(ReadBytes(reportPath));
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        SCOPED_TRACE(line);
        std::vector<std::string> parts;
        std::istringstream fields(line);
        for (std::string part; std::getline(fields, part, '|');) parts.push_back(part);
        ASSERT_GE(parts.size(), 4u);
        EXPECT_EQ(parts[1], std::to_string(static_cast<int>(StorageErrorKind::NoSpace)));
        EXPECT_EQ(parts[2], "There is not enough space on this device.");
        EXPECT_EQ(parts[3], "yes") << "stopped by the check the case is about";
        EXPECT_TRUE(parts.size() == 4 || parts[4].empty()) << "left behind: " << parts[4];
    }
    EXPECT_EQ(rows, std::string(GetParam()) == "tmpfs" ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, DownloadFullDisk, ::testing::Values("tmpfs", "fsize"));

}  // namespace
}  // namespace sc
