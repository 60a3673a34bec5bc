// SPDX-License-Identifier: Apache-2.0
// The whole app, with the real preference store, on a data folder whose disk fills up during a
// sing-along: the score still shows, the failure is one log line, the notice says the device is
// full once the overlay has gone, and the deck, home and the arrows answer again. The app runs in
// a child process with a small tmpfs of its own as the data folder (where mounting is allowed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/Log.h"
#include "ports/Preferences.h"
#include "support/ChildProcess.h"
#include "support/HeadlessApp.h"
#include "support/PrivateMount.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

constexpr const char* kFolderVariable = "SC_FULL_SCORE_FOLDER";
constexpr int kCannotMount = 77;

TEST(ScoreOnAFullDiskChild, DISABLED_SingAlong) {
    const char* folder = std::getenv(kFolderVariable);
    if (!folder) GTEST_SKIP() << "run by ScoreOnAFullDisk";
    if (!MountPrivateTmpfs(folder, "8m")) ::_exit(kCannotMount);
    HeadlessAppOptions options;
    options.dataDir = folder;
    HeadlessApp app(options);
    app.InstallClip("pack1_video_01.mp4");
    app.Run(R"(tap PackSelector.buttonStart
wait 1
drag Deck.card[0] 0 -260 0.5
wait 1
tap SoundCardDeck.buttonSing
wait-until AdjustVideo.isPlaying == true 5
)");
    {
        std::ofstream filler(std::string(folder) + "/filler", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    app.Run(R"(wait-until log ~ "End Video" 15
wait-until ScoreManager.alpha > 0.95 2
expect ScoreManager.blocksRaycasts == true
expect ui.Popup.visible == false
wait-until ScoreManager.interactable == false 6
wait 0.5
expect ScoreManager.blocksRaycasts == false
expect ui.Popup.visible == true
expect Popup.Description.text == "Oops, there is not enough space on this device. Please free up some space and try again."
tap Popup.ButtonGroupOK.buttonOK
wait 0.5
expect SoundCardDeck.buttonSing.interactable == true
drag Deck.card[0] 0 260 0.3
wait 0.5
expect SoundCardDeck.isDocked == false
tap SoundCardDeck.buttonSlideRight
wait 1
expect SoundCardDeck.currentIndex == 1
drag Deck.card[1] 0 -260 0.5
wait 1
expect SoundCardDeck.isDocked == true
drag Deck.card[1] 0 260 0.3
wait 0.5
tap SoundCardDeck.buttonHome
wait 1
expect ui.LobbyMode.visible == true
)");
    EXPECT_EQ(log::HistoryCount("not saved"), 1u);
    EXPECT_FALSE(app.Ctx().prefs.HasKey("0_0_score"));
}

TEST(ScoreOnAFullDisk, TheScoreShowsTheNoticeSaysSoAndTheDeckAnswers) {
    TempDir dir("sc-full-score");
    const std::string folder = dir.File("data");
    std::filesystem::create_directories(folder);
    const std::string output = dir.File("child.txt");
    const pid_t child = SpawnChildTest("ScoreOnAFullDiskChild.DISABLED_SingAlong",
                                       {std::string(kFolderVariable) + "=" + folder}, output);
    ASSERT_GT(child, 0);
    const int exitCode = WaitForChild(child);
    if (exitCode == kCannotMount) GTEST_SKIP() << "no right to mount a tmpfs here";
    EXPECT_EQ(exitCode, 0) << ReadText(output);
}

}  // namespace
}  // namespace sc::test
