// SPDX-License-Identifier: Apache-2.0
// End to end: the data folder as a second launch and a read-only disk meet it. A second copy of
// the app on a folder that a running copy holds says so in one line and goes, leaving the first
// one's scores alone; once the first has gone the folder is free again. A data folder that
// cannot be written starts the app anyway, with what it holds, and one notice that scores are
// not saved; a sing-along then shows and keeps its score for the run only.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "adapters/sqlite/SqlitePreferences.h"
#include "support/PrivateMount.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

namespace fs = std::filesystem;
constexpr int kCannotMount = 77;

std::vector<std::string> Headless(const fs::path& data, const std::string& script) {
    return {"--headless",        "--script",   script,       "--content",
            SC_TEST_CONTENT_DIR, "--data-dir", data.string()};
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DataFolder, ASecondCopyOnTheSameFolderSaysSoAndGoes) {
    TempDir dir("one-copy");
    const fs::path data = dir.Path() / "data";
    fs::create_directories(data);
    {
        SqlitePreferences prefs((data / "preferences.db").string());
        prefs.SetInt("0_0_score", 91);
    }
    // The first copy stays open (a long wait) until the test ends it.
    WriteFile(dir / "stay.txt", "wait-until log ~ \"Scene loaded: MainScene\" 10\nwait 100000\n");
    WriteFile(dir / "quick.txt",
              "wait-until log ~ \"Scene loaded: MainScene\" 10\nexpect prefs.0_0_score == 91\n");
    const std::string firstOutput = dir / "first.txt";
    const pid_t first =
        SpawnSoundCards(Headless(data, dir / "stay.txt"), dir.Path().string(), firstOutput);
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadText(firstOutput).find("Scene loaded: MainScene") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(ReadText(firstOutput).find("Scene loaded: MainScene"), std::string::npos)
        << ReadText(firstOutput);

    const auto second = RunSoundCards(Headless(data, dir / "quick.txt"), dir.Path().string());
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_EQ(Count(second.output, "Sound Cards is already open with the data folder " +
                                       data.string() + "; only one copy can use it at a time."),
              1u)
        << second.output;
    EXPECT_EQ(Count(second.output, "soundcards:"), 1u) << "one line:\n" << second.output;

    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    // The lock went with the process.
    const auto third = RunSoundCards(Headless(data, dir / "quick.txt"), dir.Path().string());
    EXPECT_EQ(third.exitCode, 0) << third.output;
}

TEST(DataFolder, AFolderThatCannotBeWrittenStartsWithOneNoticeAndSavesNothing) {
    TempDir dir("read-only");
    const fs::path data = dir.Path() / "data";
    StoreFirstDemoClip(data);
    {
        SqlitePreferences prefs((data / "preferences.db").string());
        prefs.SetInt("0_0_score", 71);
    }
    const std::string stored = ReadText((data / "preferences.db").string());
    WriteFile(dir / "ro.txt", R"(wait-until log ~ "Scene loaded: MainScene" 10
wait-until ui.Popup.visible == true 2
expect Popup.Description.text == "Scores cannot be saved on this device right now."
expect prefs.0_0_score == 71
wait 0.5
screenshot 01_not_saved.png
tap Popup.ButtonGroupOK.buttonOK
wait 0.5
expect ui.Popup.visible == false
tap PackSelector.buttonStart
wait 1
expect Deck.card[0].scoreLabel.text == "71"
drag Deck.card[0] 0 -260 0.5
wait 1
tap SoundCardDeck.buttonSing
wait-until log ~ "End Video" 15
wait-until ScoreManager.alpha > 0.95 2
screenshot 02_score.png
wait-until ScoreManager.interactable == false 6
wait 1
expect prefs.0_0_score >= 71
expect Popup.popCount == 1
expect ui.Popup.visible == false
expect ScoreManager.blocksRaycasts == false
expect SoundCardDeck.buttonSing.interactable == true
screenshot 03_after_sing.png
)");
    // As root, permissions do not stop a write: a read-only mount of its own does (where the
    // process may mount). Otherwise the folder's permissions.
    const bool root = ::geteuid() == 0;
    if (!root) ::chmod(data.c_str(), 0555);
    const std::string output = dir / "output.txt";
    const pid_t app =
        SpawnSoundCards(Headless(data, dir / "ro.txt"), dir.Path().string(), output, [&] {
            if (root && !MountPrivateReadOnly(data.string())) ::_exit(kCannotMount);
        });
    ASSERT_GT(app, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(app, &status, 0), app);
    ::chmod(data.c_str(), 0755);
    const std::string text = ReadText(output);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no right to mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_EQ(Count(text, "will not be saved in this run"), 1u) << text;
    EXPECT_EQ(ReadText((data / "preferences.db").string()), stored) << "the store is untouched";
    for (const char* shot : {"01_not_saved.png", "02_score.png", "03_after_sing.png"})
        EXPECT_GT(fs::file_size(dir.Path() / shot), 10000u) << shot;
}

}  // namespace
}  // namespace sc::test
