// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/sqlite/SqlitePreferences.h"
#include "base/Log.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using TempFolder = ::sc::test::TempDir;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes, std::streamoff at = 0) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::string kTrickyText = std::string("it's \"quoted\"; DROP TABLE preferences; --") +
                                " 안녕 " + std::string(1, '\0') + " end";

TEST(SqlitePreferences, ValuesRoundTripAndSurviveReopening) {
    TempFolder temp;
    const std::string path = temp.File("nested/folder/preferences.db");
    auto check = [](const IPreferences& prefs) {
        EXPECT_EQ(prefs.GetInt("score_0_1"), 97);
        EXPECT_EQ(prefs.GetInt("negative"), -2147483647 - 1);
        EXPECT_EQ(prefs.GetString("language"), "Korean");
        EXPECT_EQ(prefs.GetString(kTrickyText), kTrickyText);
        // Overwritten with the other type: only the latest value and type remain.
        EXPECT_EQ(prefs.GetString("switched"), "now text");
        EXPECT_EQ(prefs.GetInt("switched", -1), -1);
        EXPECT_EQ(prefs.GetString("score_0_1", "none"), "none");
        EXPECT_TRUE(prefs.HasKey("switched"));
        // Deleted and never written keys read as their defaults.
        EXPECT_FALSE(prefs.HasKey("deleted"));
        EXPECT_EQ(prefs.GetInt("deleted", 5), 5);
        EXPECT_EQ(prefs.GetString("missing", "fallback"), "fallback");
        EXPECT_EQ(prefs.GetInt("missing"), 0);
        EXPECT_EQ(prefs.GetString("empty", "x"), "");
    };
    {
        SqlitePreferences prefs(path);
        prefs.SetInt("score_0_1", 80);
        prefs.SetInt("score_0_1", 97);
        prefs.SetInt("negative", -2147483647 - 1);
        prefs.SetString("language", "Korean");
        prefs.SetString(kTrickyText, kTrickyText);
        prefs.SetInt("switched", 3);
        prefs.SetString("switched", "now text");
        prefs.SetString("empty", "");
        prefs.SetInt("deleted", 1);
        prefs.DeleteKey("deleted");
        prefs.DeleteKey("never there");
        check(prefs);
    }
    SqlitePreferences reopened(path);
    check(reopened);
}

TEST(SqlitePreferences, FolderThatCannotBeCreatedNamesThePath) {
    TempFolder temp;
    const std::string blocker = temp.File("not-a-folder");
    WriteBytes(blocker, "plain file");
    const std::string path = blocker + "/preferences.db";
    try {
        SqlitePreferences prefs(path);
        FAIL() << "expected PreferencesError";
    } catch (const PreferencesError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
    }
}

// A real store with enough keys to span several pages, closed again.
void MakeStore(const std::string& path) {
    SqlitePreferences prefs(path);
    for (int i = 0; i < 400; ++i) prefs.SetString("key" + std::to_string(i), std::string(40, 'v'));
}

struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedStore : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsSetAsideWithOneWarningAndAFreshStoreStarts) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    GetParam().damage(path);
    const std::string damagedBytes = ReadBytes(path);
    log::ClearHistory();
    {
        SqlitePreferences prefs(path);
        EXPECT_FALSE(prefs.HasKey("key1"));
        prefs.SetInt("best", 88);
    }
    EXPECT_EQ(log::HistoryCount("damaged"), 1u);
    EXPECT_EQ(log::HistoryCount(path), 1u);
    EXPECT_TRUE(ReadBytes(path + ".damaged-1") == damagedBytes) << "the set-aside copy was changed";
    EXPECT_EQ(SqlitePreferences(path).GetInt("best"), 88);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStore,
    ::testing::Values(DamageCase{"GarbageBytes",
                                 [](const std::string& path) {
                                     std::string garbage;
                                     for (int i = 0; i < 3000; ++i)
                                         garbage += static_cast<char>(i * 37 % 251);
                                     WriteBytes(path, garbage);
                                 }},
                      DamageCase{"TruncatedHeader",
                                 [](const std::string& path) {
                                     MakeStore(path);
                                     fs::resize_file(path, 60);
                                 }},
                      DamageCase{"OverwrittenPage",
                                 [](const std::string& path) {
                                     MakeStore(path);
                                     WriteBytes(path, std::string(4096, '\xff'), 4096);
                                 }},
                      DamageCase{"OtherProgramsTable",
                                 [](const std::string& path) {
                                     sqlite3* db = nullptr;
                                     sqlite3_open(path.c_str(), &db);
                                     sqlite3_exec(db, "CREATE TABLE preferences (a, b)", nullptr,
                                                  nullptr, nullptr);
                                     sqlite3_close(db);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePreferences, EachDamagedFileGetsItsOwnAsideName) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    for (const char* bytes : {"first junk that is long enough", "second junk, also long"}) {
        WriteBytes(path + ".tmp", bytes);
        fs::rename(path + ".tmp", path);
        SqlitePreferences prefs(path);
    }
    EXPECT_EQ(ReadBytes(path + ".damaged-1"), "first junk that is long enough");
    EXPECT_EQ(ReadBytes(path + ".damaged-2"), "second junk, also long");
}

// A child process writes keys one by one and reports each completed write on a pipe; it is
// killed part-way. Every reported write must be there when the store is opened again.
TEST(SqlitePreferences, WritesReportedBeforeAKillAreKept) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    constexpr int kKillAfter = 120;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        try {
            SqlitePreferences prefs(path);
            for (int i = 0;; ++i) {
                prefs.SetInt("k" + std::to_string(i), i * 3 + 1);
                if (write(pipeEnds[1], &i, sizeof i) != sizeof i) break;
            }
        } catch (...) {
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    int lastReported = -1;
    int index = 0;
    while (read(pipeEnds[0], &index, sizeof index) == sizeof index) {
        lastReported = index;
        if (index == kKillAfter) kill(child, SIGKILL);
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
    ASSERT_GE(lastReported, kKillAfter);

    SqlitePreferences reopened(path);
    for (int i = 0; i <= lastReported; ++i)
        ASSERT_EQ(reopened.GetInt("k" + std::to_string(i), -1), i * 3 + 1) << "key k" << i;
}

}  // namespace
}  // namespace sc
