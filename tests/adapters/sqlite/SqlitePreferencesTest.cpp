// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/sqlite/SqlitePreferences.h"
#include "base/Log.h"
#include "support/PrivateMount.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using TempFolder = ::sc::test::TempDir;

// Tests the SQLite preference store on real files: round trips, damaged files, raising a score,
// stores that do not save, a full disk and a killed writer. What reached the disk is judged by
// opening another store on the same path or by comparing raw bytes read here. Where a second
// process is needed, the test forks one, which leaves through _exit or is killed, and learns the
// outcome from a pipe or the exit code.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites in place from the given offset and keeps the bytes around the written range, which
// lets a test damage one part of a store. An existing longer file therefore keeps its tail.
void WriteBytes(const std::string& path, const std::string& bytes, std::streamoff at = 0) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for reading and writing fails when the file does not exist; with out alone it is
    // created. The successful open also clears the failure left by the first try.
    if (!out) out.open(path, std::ios::binary | std::ios::out);
    out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Serves as both key and value. The zero byte is added as a string of length 1, because inside a
// literal it would end the text; a store that measured text up to the first zero byte would lose "
// end".
const std::string kTrickyText = std::string("it's \"quoted\"; DROP TABLE preferences; --") +
                                " 안녕 " + std::string(1, '\0') + " end";

TEST(SqlitePreferences, ValuesRoundTripAndSurviveReopening) {
    TempFolder temp;
    // Neither folder exists yet, so the store has to create both.
    const std::string path = temp.File("nested/folder/preferences.db");
    // Run on the store that did the writing and again on a reopened one, so what it shows at once
    // and what the file holds must agree.
    auto check = [](const IPreferences& prefs) {
        EXPECT_EQ(prefs.GetInt("score_0_1"), 97);
        // The smallest int, written as a subtraction because 2147483648 does not fit an int
        // literal.
        EXPECT_EQ(prefs.GetInt("negative"), -2147483647 - 1);
        EXPECT_EQ(prefs.GetString("language"), "Korean");
        EXPECT_EQ(prefs.GetString(kTrickyText), kTrickyText);
        // Overwritten with the other type: only the latest value and type remain.
        EXPECT_EQ(prefs.GetString("switched"), "now text");
        // A value of the other type counts as absent for the typed getters, though HasKey still
        // finds it.
        EXPECT_EQ(prefs.GetInt("switched", -1), -1);
        EXPECT_EQ(prefs.GetString("score_0_1", "none"), "none");
        EXPECT_TRUE(prefs.HasKey("switched"));
        // Deleted and never written keys read as their defaults.
        EXPECT_FALSE(prefs.HasKey("deleted"));
        EXPECT_EQ(prefs.GetInt("deleted", 5), 5);
        EXPECT_EQ(prefs.GetString("missing", "fallback"), "fallback");
        EXPECT_EQ(prefs.GetInt("missing"), 0);
        // A stored empty text is a value of its own, so the default is not used.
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
        // Deleting an absent key must pass without an exception.
        prefs.DeleteKey("never there");
        check(prefs);
    }
    SqlitePreferences reopened(path);
    check(reopened);
}

TEST(SqlitePreferences, FolderThatCannotBeCreatedNamesThePath) {
    TempFolder temp;
    // A plain file stands where the store needs a folder, so creating the folder fails whatever
    // rights the user has.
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
    // The values alone take 400 * 40 = 16,000 bytes, so the file reaches well past the 8192 bytes
    // that the overwritten page ends at.
    for (int i = 0; i < 400; ++i) prefs.SetString("key" + std::to_string(i), std::string(40, 'v'));
}

struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> damage;
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedStore : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsSetAsideWithOneWarningAndAFreshStoreStarts) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    GetParam().damage(path);
    // Taken before the store opens, to prove later that the set-aside file is the damaged one,
    // byte for byte.
    const std::string damagedBytes = ReadBytes(path);
    // The history outlives a single test, so earlier warnings would spoil the counts below.
    log::ClearHistory();
    {
        SqlitePreferences prefs(path);
        EXPECT_FALSE(prefs.HasKey("key1"));
        prefs.SetInt("best", 88);
    }
    EXPECT_EQ(log::HistoryCount("damaged"), 1u);
    EXPECT_EQ(log::HistoryCount(path), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print whole binary files.
    EXPECT_TRUE(ReadBytes(path + ".damaged-1") == damagedBytes) << "the set-aside copy was changed";
    EXPECT_EQ(SqlitePreferences(path).GetInt("best"), 88);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStore,
    ::testing::Values(DamageCase{"GarbageBytes",
                                 [](const std::string& path) {
                                     std::string garbage;
                                     // As 251 is prime, the bytes run through all values from 0 to
                                     // 250 before repeating. They begin 0, 37, 74, which is not
                                     // how an SQLite file starts.
                                     for (int i = 0; i < 3000; ++i)
                                         garbage += static_cast<char>(i * 37 % 251);
                                     WriteBytes(path, garbage);
                                 }},
                      DamageCase{"TruncatedHeader",
                                 [](const std::string& path) {
                                     MakeStore(path);
                                     // An SQLite header is 100 bytes long, so the cut falls inside
                                     // it.
                                     fs::resize_file(path, 60);
                                 }},
                      DamageCase{"OverwrittenPage",
                                 [](const std::string& path) {
                                     MakeStore(path);
                                     // The first 4096 bytes, header included, stay intact, so the
                                     // file still looks like a database until SQLite reads further
                                     // in.
                                     WriteBytes(path, std::string(4096, '\xff'), 4096);
                                 }},
                      DamageCase{"OtherProgramsTable",
                                 [](const std::string& path) {
                                     sqlite3* db = nullptr;
                                     sqlite3_open(path.c_str(), &db);
                                     // A sound database as far as SQLite is concerned; it is the
                                     // columns that do not fit, so the store has to notice the
                                     // wrong table itself.
                                     sqlite3_exec(db, "CREATE TABLE preferences (a, b)", nullptr,
                                                  nullptr, nullptr);
                                     sqlite3_close(db);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePreferences, EachDamagedFileGetsItsOwnAsideName) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    for (const char* bytes : {"first junk that is long enough", "second junk, also long"}) {
        // Written beside the store and renamed over it, so the path holds the junk and nothing
        // else. Written directly, the second junk would replace just the start of the store left
        // by the first round.
        WriteBytes(path + ".tmp", bytes);
        fs::rename(path + ".tmp", path);
        SqlitePreferences prefs(path);
    }
    EXPECT_EQ(ReadBytes(path + ".damaged-1"), "first junk that is long enough");
    EXPECT_EQ(ReadBytes(path + ".damaged-2"), "second junk, also long");
}

TEST(SqlitePreferences, RaiseIntStoresOnlyAHigherValueAndSeesWhatAnotherWriterStored) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    struct Case {
        const char* name;
        std::function<void(SqlitePreferences&)> before;
        int value;
        bool stored;
        int after;
    };
    // With nothing stored, or a text, the comparison starts from 0: 77 and 72 are stored, the text
    // being replaced, while 0 is not higher than 0 and is refused. An equal value is refused as
    // well.
    const Case cases[] = {
        {"nothing stored", [](SqlitePreferences&) {}, 77, true, 77},
        {"a lower one stored", [](SqlitePreferences& p) { p.SetInt("k", 70); }, 95, true, 95},
        {"a higher one stored", [](SqlitePreferences& p) { p.SetInt("k", 95); }, 80, false, 95},
        {"the same stored", [](SqlitePreferences& p) { p.SetInt("k", 90); }, 90, false, 90},
        {"a text stored", [](SqlitePreferences& p) { p.SetString("k", "x"); }, 72, true, 72},
        {"no value to raise", [](SqlitePreferences&) {}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        SqlitePreferences prefs(path);
        c.before(prefs);
        EXPECT_EQ(prefs.RaiseInt("k", c.value), c.stored);
        EXPECT_EQ(prefs.GetInt("k", 0), c.after);
        // The extra store has just the file to go by, so this shows that the value was written and
        // not merely remembered.
        EXPECT_EQ(SqlitePreferences(path).GetInt("k", 0), c.after) << "as stored";
    }

    // Two stores on one file, as two copies of the app: each compares with the file, not with
    // what it read when it opened, and afterwards shows what the other stored.
    fs::remove(path);
    SqlitePreferences first(path);
    SqlitePreferences second(path);
    EXPECT_TRUE(first.RaiseInt("0_0_score", 90));
    // The second store opened when the file held no score. Had it compared with that, 80 would
    // have replaced 90.
    EXPECT_FALSE(second.RaiseInt("0_0_score", 80));
    EXPECT_EQ(second.GetInt("0_0_score"), 90);
    EXPECT_TRUE(second.RaiseInt("0_0_score", 95));
    // The first store last wrote 90, against which 92 would win; the 95 in the file refuses it.
    // The refused call also brings the first store up to date, as the next line checks.
    EXPECT_FALSE(first.RaiseInt("0_0_score", 92));
    EXPECT_EQ(first.GetInt("0_0_score"), 95);
}

// Two processes store best scores on the same cards at the same time, with random scores: each
// card keeps the highest score either of them drew.
TEST(SqlitePreferences, TwoProcessesNeverLoseTheHigherScore) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    constexpr int kKeys = 8;
    constexpr int kRounds = 300;
    { SqlitePreferences create(path); }
    std::vector<pid_t> children;
    std::vector<int> readEnds;
    for (unsigned seed : {1u, 2u}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            int code = 0;
            try {
                SqlitePreferences prefs(path);
                std::srand(seed);
                for (int i = 0; i < kRounds; ++i) {
                    // A card from 0 to 7 and a score from 70 to 100.
                    const int draw[2] = {std::rand() % kKeys, 70 + std::rand() % 31};
                    prefs.RaiseInt("0_" + std::to_string(draw[0]) + "_score", draw[1]);
                    // Sent after RaiseInt has returned. A child sends 300 pairs of ints, 2400
                    // bytes with 4-byte ints, which fit in a pipe's buffer, so neither child waits
                    // for the parent to read.
                    if (write(ends[1], draw, sizeof draw) != sizeof draw) break;
                }
            } catch (...) {
                code = 3;
            }
            // Leaves without returning into the test, which the child would otherwise carry on as
            // a second copy, and without flushing output buffers inherited from the parent.
            _exit(code);
        }
        // The parent must give up its write end, or the read loop would wait for an end of file
        // that does not come. Doing so before the next fork keeps the second child from inheriting
        // it.
        close(ends[1]);
        children.push_back(child);
        readEnds.push_back(ends[0]);
    }
    // A card that neither process drew stays at 0, which is also what GetInt returns for an absent
    // key.
    std::vector<int> best(kKeys, 0);
    for (int fd : readEnds) {
        int draw[2];
        while (read(fd, draw, sizeof draw) == sizeof draw)
            best[static_cast<size_t>(draw[0])] =
                std::max(best[static_cast<size_t>(draw[0])], draw[1]);
        close(fd);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SqlitePreferences after(path);
    for (int key = 0; key < kKeys; ++key)
        EXPECT_EQ(after.GetInt("0_" + std::to_string(key) + "_score"),
                  best[static_cast<size_t>(key)])
            << "card " << key;
}

// A folder that cannot be written: the store reads what the file holds and keeps writes for the
// run, in memory; the file is not touched. Without a file it starts empty.
TEST(SqlitePreferences, AnUnsavedStoreReadsTheFileAndKeepsWritesForTheRun) {
    TempFolder temp;
    const std::string path = temp.File("preferences.db");
    {
        SqlitePreferences prefs(path);
        prefs.SetInt("0_0_score", 88);
        prefs.SetString("language", "Korean");
    }
    const std::string bytes = ReadBytes(path);
    {
        auto prefs = SqlitePreferences::Unsaved(path);
        EXPECT_FALSE(prefs->Saves());
        EXPECT_EQ(prefs->GetInt("0_0_score"), 88);
        EXPECT_EQ(prefs->GetString("language"), "Korean");
        // True although nothing reaches the disk: the answer concerns the value held in memory for
        // this run.
        EXPECT_TRUE(prefs->RaiseInt("0_0_score", 93));
        prefs->SetString("language", "English");
        prefs->DeleteKey("missing");
        EXPECT_EQ(prefs->GetInt("0_0_score"), 93);
        EXPECT_EQ(prefs->GetString("language"), "English");
    }
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(SqlitePreferences(path).GetInt("0_0_score"), 88);
    auto none = SqlitePreferences::Unsaved(temp.File("none/preferences.db"));
    EXPECT_FALSE(none->HasKey("0_0_score"));
    // Opening without saving must not create the folder either, unlike a normal store.
    EXPECT_FALSE(fs::exists(temp.File("none")));
    EXPECT_TRUE(SqlitePreferences(path).Saves());
}

// A full disk, for real: a child process with a small tmpfs of its own (where mounting is
// allowed) fills it; the store's next write says the device is full.
TEST(SqlitePreferences, AWriteOnAFullDiskSaysSo) {
    TempFolder temp;
    const std::string folder = temp.File("disk");
    fs::create_directories(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 77 is kept apart from the result codes 0 to 3, so the parent can tell a mount that was
        // not allowed from a failure and skip the test.
        if (!test::MountPrivateTmpfs(folder, "1m")) _exit(77);
        int code = 1;
        try {
            SqlitePreferences prefs(folder + "/preferences.db");
            // Creates the store while there is still room, so that the failure comes from a later
            // write and not from opening.
            prefs.SetInt("language_chosen", 1);
            {
                std::ofstream filler(folder + "/filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (filler.write(block.data(), block.size())) {
                }
            }
            // The values add up to 2,000,000 bytes, more than the whole 1 MiB disk, so a write has
            // to fail even if the store still had free space inside its file. If none does, code
            // stays 1.
            for (int i = 0; i < 1000; ++i)
                prefs.SetString("k" + std::to_string(i), std::string(2000, 'v'));
        } catch (const PreferencesError& e) {
            code = e.NoSpace() ? 0 : 2;
        } catch (...) {
            code = 3;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to mount a tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: never failed, 2: failed but not as a full disk";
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
                // The value follows from the index, so the check at the end can work it out again:
                // key 120 holds 361.
                prefs.SetInt("k" + std::to_string(i), i * 3 + 1);
                if (write(pipeEnds[1], &i, sizeof i) != sizeof i) break;
            }
        } catch (...) {
        }
        _exit(0);
    }
    // With the parent's copy closed, the read loop ends once the child is dead.
    close(pipeEnds[1]);
    int lastReported = -1;
    int index = 0;
    while (read(pipeEnds[0], &index, sizeof index) == sizeof index) {
        lastReported = index;
        // Equality sends the signal once. The loop then goes on to drain reports already in the
        // pipe, and those writes must have survived too.
        if (index == kKillAfter) kill(child, SIGKILL);
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
    ASSERT_GE(lastReported, kKillAfter);

    SqlitePreferences reopened(path);
    // Stops at the last reported key: the child may have been killed after a further write
    // returned but before its report, so later keys may or may not be there.
    for (int i = 0; i <= lastReported; ++i)
        ASSERT_EQ(reopened.GetInt("k" + std::to_string(i), -1), i * 3 + 1) << "key k" << i;
}

}  // namespace
}  // namespace sc
