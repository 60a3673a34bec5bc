// SPDX-License-Identifier: Apache-2.0
// End-to-end: the real binary in headless mode, driven by automation scripts.

#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/sqlite/SqlitePreferences.h"
#include "support/RunBinary.h"

namespace sc::test {
namespace {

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
        SqlitePreferences prefs(dir / "data/preferences.db");
        prefs.SetInt("0_0_score", 85);
        prefs.SetString("language", "Korean");
    }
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

TEST(HeadlessBinary, BadFlagsAndMissingScriptAreClearErrors) {
    TempDir dir("flags");
    auto run = RunSoundCards({"--lang", "xx"}, dir.Path().string());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    run = RunSoundCards(Headless(dir, dir / "nothing.txt"), dir.Path().string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("nothing.txt"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace sc::test
