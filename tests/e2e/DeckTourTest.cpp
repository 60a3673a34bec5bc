// SPDX-License-Identifier: Apache-2.0
// End-to-end: the real binary in headless mode plays a card through the deck tour script, with the
// card's clip already in the data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunBinary.h"

namespace sc::test {
namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(DeckTour, PlaysPausesResumesEndsFlipsAndSaysTheWordWithItsScreenshots) {
    TempDir dir("decktour");
    const std::filesystem::path data = dir.Path() / "data";
    StoreFirstDemoClip(data);
    const auto run = RunSoundCards(
        {"--headless", "--script", std::string(SC_TEST_SOURCE_DIR) + "/e2e/deck_tour.txt",
         "--content", SC_TEST_CONTENT_DIR, "--data-dir", data.string()},
        dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* shot : {"01_deck.png", "02_docked.png", "03_playing.png", "04_paused.png",
                             "05_ended.png", "06_front.png", "07_word.png"}) {
        EXPECT_GT(std::filesystem::file_size(dir.Path() / shot), 10000u) << shot;
    }
    // One clip start, one resume and one end: the resume did not start the clip again.
    EXPECT_EQ(Count(run.output, "Video should play"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "PlayContinue"), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "End Video"), 1u) << run.output;
    EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace sc::test
