// SPDX-License-Identifier: Apache-2.0
// End to end: the real binary, headless, sings along with a spoken phrase (espeak-ng makes it
// here) given as the microphone. Dock, sing, the bars follow the voice, the clip ends, the score
// overlay comes in and fades, the card shows its best score; a second launch on the same data
// folder still shows it. The screenshots stay in the test's folder while it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/sdl/SdlTestSupport.h"
#include "adapters/sqlite/SqlitePreferences.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

std::vector<std::string> Headless(const TempDir& dir, const std::string& script) {
    return {"--headless", "--scene",   "MainScene",         "--script",
            dir / script, "--content", SC_TEST_CONTENT_DIR, "--data-dir",
            dir / "data", "--mic-wav", dir / "phrase.wav"};
}

TEST(SingAlongBinary, ASpokenPhraseMovesTheBarsAndItsScoreIsKeptAcrossLaunches) {
    TempDir dir("sing-e2e");
    const std::string speak = "espeak-ng -a 200 -s 120 -w " + ShellQuote(dir / "phrase.wav") +
                              " 'Twinkle, twinkle, little star, how I wonder what you are'";
    ASSERT_EQ(std::system(speak.c_str()), 0) << "espeak-ng (scripts/bootstrap.sh installs it)";
    StoreFirstDemoClip(dir.Path() / "data");

    WriteFile(dir / "sing.txt", R"(wait-until log ~ "Scene loaded: MainScene" 10
wait 0.5
tap PackSelector.buttonStart
wait 1
drag Deck.card[0] 0 -260 0.5
wait 1
expect SoundCardDeck.isDocked == true
expect Deck.card[0].scoreLabel.alpha == 0
tap SoundCardDeck.buttonSing
wait-until AdjustVideo.isPlaying == true 10
expect MicInput.isListening == true
wait-until MicInput.isPlaying == true 1
# The voice: a bar rises with a syllable, falls back between words and rises again.
wait-until VisualizerScript.candles[2].height > 250 3.5
expect SoundCardDeck.visualizer.alpha == 1
screenshot sing.png
wait-until VisualizerScript.candles[2].height < 30 1.5
wait-until VisualizerScript.candles[2].height > 150 1.5
wait-until log ~ "End Video" 10
expect MicInput.isListening == false
wait-until ScoreManager.alpha > 0.95 2
expect ScoreManager.score >= 70
expect ScoreManager.score <= 100
wait 0.6
screenshot score.png
wait-until ScoreManager.interactable == false 6
expect ScoreManager.alpha == 0
expect prefs.0_0_score >= 70
expect Deck.card[0].scoreLabel.alpha == 1
wait 1
screenshot card.png
)");
    auto run = RunSoundCards(Headless(dir, "sing.txt"), dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int best = 0;
    {
        SqlitePreferences prefs(dir / "data/preferences.db");
        best = prefs.GetInt("0_0_score", 0);
    }
    EXPECT_GE(best, 70);
    for (const char* shot : {"sing.png", "score.png", "card.png"})
        EXPECT_GT(std::filesystem::file_size(dir.Path() / shot), 10000u) << shot;
    // The score overlay is drawn: its big star's gold fills the screen's centre.
    sdltest::Screenshot score(dir.Path() / "score.png");
    const sdltest::Rgb centre = score.At(score.Width() / 2, score.Height() / 2 + 100);
    EXPECT_GT(centre.r, 200) << centre;
    EXPECT_GT(centre.g, 150) << centre;

    // A second launch on the same data folder: the card shows the kept score before any sing.
    WriteFile(dir / "again.txt", R"(wait-until log ~ "Scene loaded: MainScene" 10
wait 0.5
tap PackSelector.buttonStart
wait 1
expect Deck.card[0].scoreLabel.alpha == 1
expect Deck.card[0].scoreLabel.text == ")" +
                                     std::to_string(best) + "\"\n");
    run = RunSoundCards(Headless(dir, "again.txt"), dir.Path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace
}  // namespace sc::test
