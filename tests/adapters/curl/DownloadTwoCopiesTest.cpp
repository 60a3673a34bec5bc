// SPDX-License-Identifier: Apache-2.0
// Two copies of the app fetching into one data folder at once, as two premium runs would: two
// child processes download every clip of a bucket (nginx, with ETags) in opposite orders, asking
// whether each stored clip is still current. Afterwards every clip is whole and the validators
// file knows every clip, so nothing will be fetched again for nothing: each process's change of
// the file is kept, however the two interleave.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/StorageTestSupport.h"
#include "adapters/curl/StoredValidators.h"
#include "base/Log.h"
#include "support/ChildProcess.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using namespace test;

constexpr const char* kBucketVariable = "SC_TWO_COPIES_BUCKET";
constexpr const char* kFolderVariable = "SC_TWO_COPIES_FOLDER";
constexpr const char* kOrderVariable = "SC_TWO_COPIES_ORDER";
constexpr int kClips = 41;

std::string ClipName(int i) {
    return "clip_" + std::to_string(i) + ".mp4";
}

// The child: one premium run, every clip in turn ("forward" or "backward").
TEST(PremiumRunChild, DISABLED_FetchEveryClip) {
    const char* bucket = std::getenv(kBucketVariable);
    const char* folder = std::getenv(kFolderVariable);
    const char* order = std::getenv(kOrderVariable);
    if (!bucket || !folder || !order) GTEST_SKIP() << "run by TwoCopiesOnOneDataFolder";
    log::SetConsoleLevel(spdlog::level::off);
    CurlStorageOptions options;
    options.syncBeforeRename = false;
    auto storage = CreateCurlStorage(bucket, options);
    const bool backward = std::string(order) == "backward";
    for (int n = 0; n < kClips; ++n) {
        const int i = backward ? kClips - 1 - n : n;
        Recorder recorder;
        recorder.Start(*storage, "premiums/" + ClipName(i),
                       "file://" + std::string(folder) + "/" + ClipName(i), true);
        recorder.WaitForCompletion();
    }
    ::_exit(0);
}

TEST(TwoCopiesOnOneDataFolder, TwoPremiumRunsKeepEveryClipWholeAndEveryValidator) {
    TempDir temp("sc-two-copies");
    std::vector<std::string> clips;
    for (int i = 0; i < kClips; ++i) {
        clips.push_back(RandomBytes(16 * 1024 + i, static_cast<unsigned>(i)));
        WriteBytes(temp.Path() / "bucket" / "premiums" / ClipName(i), clips.back());
    }
    NginxServer nginx(temp.Path() / "bucket");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path data = temp.Path() / ("data" + std::to_string(round));
        fs::create_directories(data);
        std::vector<pid_t> children;
        for (const char* order : {"forward", "backward"}) {
            children.push_back(SpawnChildTest("PremiumRunChild.DISABLED_FetchEveryClip",
                                              {std::string(kBucketVariable) + "=" + nginx.BaseUrl(),
                                               std::string(kFolderVariable) + "=" + data.string(),
                                               std::string(kOrderVariable) + "=" + order}));
            ASSERT_GT(children.back(), 0);
        }
        for (pid_t child : children) EXPECT_EQ(WaitForChild(child), 0);

        for (int i = 0; i < kClips; ++i) {
            EXPECT_EQ(ReadBytes(data / ClipName(i)), clips[static_cast<size_t>(i)]) << i;
            // Known, and known to be the file that is there.
            EXPECT_TRUE(StoredValidators::Find(data.string(), ClipName(i)).has_value()) << i;
        }
        const auto index = nlohmann::json::parse(ReadBytes(data / kStoredValidatorsFile));
        EXPECT_EQ(index.size(), static_cast<size_t>(kClips));
        for (const std::string& name : FolderNames(data)) {
            EXPECT_TRUE(name.starts_with("clip_") || name == kStoredValidatorsFile) << name;
        }
    }
}

}  // namespace
}  // namespace sc
