// SPDX-License-Identifier: Apache-2.0
// Kill test: a child process writes best scores through the real preference store, reporting on
// a pipe each write whose call has returned (committed), and is killed with SIGKILL at a random
// moment: while opening the store, in the middle of a write, between writes. After every kill the
// store must open as it is (nothing set aside as damaged) and hold every reported write. Each
// round's child reopens the store the last one was killed in, so recovery after a kill is itself
// killed too. SC_KILL_ROUNDS sets the number of kills (the long run), SC_KILL_SEED the seed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "adapters/sqlite/SqlitePreferences.h"
#include "features/catalogue/NamingRules.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;

constexpr int kScoreKeys = 24;  // three packs of eight cards

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// Sent before each write (intent) and after it has returned (committed).
struct Report {
    int key;
    int score;
    int committed;
};

// The child: best scores rise card after card, as sing-alongs would store them.
[[noreturn]] void WriteScoresUntilKilled(const std::string& path, int writeEnd, unsigned seed) {
    try {
        SqlitePreferences prefs(path);
        std::mt19937 random(seed);
        for (int i = 0;; ++i) {
            const int key = static_cast<int>(random() % kScoreKeys);
            const std::string name = ScoreKey(key / 8, key % 8);
            const int score = prefs.GetInt(name, 69) + 1;
            const Report intent{key, score, 0};
            if (write(writeEnd, &intent, sizeof intent) != sizeof intent) break;
            prefs.SetInt(name, score);
            const Report done{key, score, 1};
            if (write(writeEnd, &done, sizeof done) != sizeof done) break;
        }
    } catch (...) {
        _exit(3);
    }
    _exit(0);
}

TEST(PreferencesKill, EveryReportedScoreSurvivesASigkillAtARandomMoment) {
    const int rounds = EnvInt("SC_KILL_ROUNDS", 30);
    const unsigned seed = static_cast<unsigned>(EnvInt("SC_KILL_SEED", 12345));
    std::mt19937 random(seed);
    test::TempDir temp("killtest");
    const std::string path = temp.File("preferences.db");
    std::map<int, int> reported;   // key -> highest score reported committed
    std::map<int, int> attempted;  // key -> highest score a write was started for
    int writes = 0;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(seed));
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            WriteScoresUntilKilled(path, ends[1], seed + static_cast<unsigned>(round));
        }
        close(ends[1]);
        // From at once (inside opening and recovery) to a few dozen writes in.
        const long delayUs = static_cast<long>(random() % 40000);
        timespec pause{0, delayUs * 1000};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        Report report{};
        while (read(ends[0], &report, sizeof report) == sizeof report) {
            auto& best = report.committed ? reported[report.key] : attempted[report.key];
            best = std::max(best, report.score);
            writes += report.committed;
        }
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "the writer failed on its own (exit " << WEXITSTATUS(status) << ")";

        SqlitePreferences reopened(path);
        for (const auto& [key, score] : attempted) {
            // A write cut by the kill may or may not have committed; a reported one has.
            const std::string name = ScoreKey(key / 8, key % 8);
            const int stored = reopened.GetInt(name, 69);
            ASSERT_GE(stored, reported.count(key) ? reported[key] : 69)
                << name << " lost a committed write";
            ASSERT_LE(stored, score) << name << " holds a score never written";
        }
        for (const auto& entry : fs::directory_iterator(temp.Path())) {
            ASSERT_EQ(entry.path().string().find(".damaged"), std::string::npos)
                << "the store was set aside as damaged: " << entry.path();
        }
    }
    RecordProperty("kills", rounds);
    RecordProperty("committedWrites", writes);
    std::printf("%d kills, %d writes reported committed, all kept\n", rounds, writes);
}

}  // namespace
}  // namespace sc
