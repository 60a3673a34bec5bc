// SPDX-License-Identifier: Apache-2.0
// End-to-end: the real binary in headless mode, driven by automation scripts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "adapters/sqlite/SqlitePreferences.h"
#include "support/RunBinary.h"

namespace sc::test {
namespace {

// Runs the built program as a child process under small automation scripts and judges it by its
// exit code, its output and the files it leaves. Each test works in a TempDir: the script goes
// there, the data folder is a subfolder, and the path handed to RunSoundCards is where the
// screenshots are looked for afterwards. Headless puts the common flags together and keeps the
// data folder's path as the last argument, a position the seed test relies on when it swaps the
// folder. Preferences or a clip that a run needs are stored before the program starts.
std::vector<std::string> Headless(const TempDir& dir, const std::string& script) {
    return {"--headless",        "--script",   script,      "--content",
            SC_TEST_CONTENT_DIR, "--data-dir", dir / "data"};
}

TEST(HeadlessBinary, DemoTourPassesAndWritesItsScreenshots) {
    TempDir dir("tour");
    const auto run = RunSoundCards(
        Headless(dir, std::string(SC_TEST_SOURCE_DIR) + "/e2e/demo_tour.txt"), dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* shot :
         {"01_splash.png", "02_packs.png", "03_next_pack.png", "04_deck.png", "05_docked.png",
          "06_playing.png", "07_word.png", "08_exit_dialog.png"}) {
        // A missing file also fails here, because file_size throws when there is nothing to
        // measure. The lower bound catches a file that was created but holds next to nothing.
        EXPECT_GT(std::filesystem::file_size(dir.Path() / shot), 10000u) << shot;
    }
}

TEST(HeadlessBinary, FailingExpectationExitsOneWithItsLine) {
    TempDir dir("fail");
    WriteFile(dir / "s.txt",
              "wait-until log ~ \"Scene loaded: MainScene\" 10\n"
              "# a comment\n"
              "expect PackSelector.currentIndex == 3\n"
              "expect PackSelector.packCount > 0\n");
    const auto run = RunSoundCards(Headless(dir, dir / "s.txt"), dir.Path().string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("s.txt:3: expect PackSelector.currentIndex == 3"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("PackSelector.currentIndex is 0"), std::string::npos) << run.output;
}

TEST(HeadlessBinary, PreferencesWrittenEarlierAreReadByScriptsAndTheChosenLanguageWins) {
    TempDir dir("prefs");
    std::filesystem::create_directories(dir.Path() / "data");
    {
        // The inner block destroys this store before the program starts, so the test no longer has
        // the database open when the child opens the same file.
        SqlitePreferences prefs(dir / "data/preferences.db");
        prefs.SetInt("0_0_score", 85);
        prefs.SetString("language", "Korean");
    }
    // The first three expectations come before the wait for the scene, so preferences have to be
    // readable that early. 1_4_score was not written above and must read as 0 instead of failing.
    WriteFile(dir / "s.txt",
              "expect prefs.0_0_score == 85\n"
              "expect prefs.language == \"Korean\"\n"
              "expect prefs.1_4_score == 0\n"
              "wait-until log ~ \"Scene loaded: MainScene\" 10\n"
              "expect Localization.language == \"Korean\"\n"
              "expect file.preferences.db == true\n"
              "expect file.video_01.mp4 == false\n");
    const auto run = RunSoundCards(Headless(dir, dir / "s.txt"), dir.Path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(HeadlessBinary, TheInterfaceSpeaksTheLanguageOfTheUsersMessages) {
    struct Case {
        std::vector<std::string> locale;
        const char* language;
    };
    // In each case the last variable decides against the LANG before it: LC_MESSAGES over LANG,
    // LC_ALL over LANG, and LANGUAGE over LANG. LANGUAGE is a list in order of preference, so
    // en_GB:ko gives English although Korean is also in it.
    const Case cases[] = {
        {{"LANG=en_US.UTF-8", "LC_MESSAGES=ko_KR"}, "Korean"},
        {{"LANG=en_US.UTF-8", "LC_ALL=id_ID.UTF-8"}, "Indonesian"},
        {{"LANG=ko_KR.UTF-8", "LANGUAGE=en_GB:ko"}, "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.back());
        TempDir dir("locale");
        WriteFile(dir / "s.txt",
                  "wait-until log ~ \"Scene loaded: MainScene\" 10\n"
                  "expect Localization.language == \"" +
                      std::string(c.language) + "\"\n");
        const auto run = RunSoundCards(Headless(dir, dir / "s.txt"), dir.Path().string(), c.locale);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stars twinkle and the score is drawn at random: with the same --seed two runs draw the same
// frames, and another seed draws others.
TEST(HeadlessBinary, SeedRepeatsTheStarsAndTheScore) {
    TempDir dir("seed");
    WriteFile(dir / "s.txt",
              "wait-until log ~ \"Scene loaded: MainScene\" 10\n"
              "tap PackSelector.buttonStart\n"
              "wait 3.3\n"
              "screenshot deck.png\n"
              "drag Deck.card[0] 0 -260 0.5\n"
              "wait 1\n"
              "tap SoundCardDeck.buttonSing\n"
              "wait-until ScoreManager.interactable == true 20\n"
              "wait 2\n"
              "screenshot score.png\n");
    const auto shoot = [&](const std::string& name, const std::string& seed) {
        const std::filesystem::path run = dir.Path() / name;
        StoreFirstDemoClip(run / "data");
        auto args = Headless(dir, dir / "s.txt");
        // Replaces the data folder, which Headless puts last, so this has to happen before --seed
        // is appended. With a folder for each run, a score kept by one run cannot change the
        // pictures of the next.
        args.back() = (run / "data").string();
        args.insert(args.end(), {"--seed", seed});
        const auto result = RunSoundCards(args, run.string());
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return std::pair{ReadBytes(run / "deck.png"), ReadBytes(run / "score.png")};
    };
    const auto first = shoot("a", "42"), again = shoot("b", "42"), other = shoot("c", "43");
    // ReadBytes gives an empty string for a file it cannot open, and two empty strings would pass
    // as equal frames below.
    ASSERT_FALSE(first.first.empty());
    ASSERT_FALSE(first.second.empty());
    // Compared with == inside EXPECT_TRUE so that a failure prints the short message and not the
    // bytes of two PNG files.
    EXPECT_TRUE(first.first == again.first) << "the deck's stars differ under one seed";
    EXPECT_TRUE(first.second == again.second) << "the score screens differ under one seed";
    EXPECT_FALSE(first.first == other.first) << "another seed draws the same stars";
}

TEST(HeadlessBinary, BadFlagsAndMissingScriptAreClearErrors) {
    TempDir dir("flags");
    // A bad flag value exits with 2, while a script that cannot be read exits with 1 and is named
    // in the output.
    auto run = RunSoundCards({"--lang", "xx"}, dir.Path().string());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    run = RunSoundCards(Headless(dir, dir / "nothing.txt"), dir.Path().string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("nothing.txt"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace sc::test
