// SPDX-License-Identifier: Apache-2.0
// A machine without audio: SDL's audio driver is one that does not exist, so neither the output
// nor the capture can open. The app still starts in a window, the mix runs on the null output at
// the pace of the frame clock, and the sing-along goes on without a voice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/mixer/Mixer.h"
#include "adapters/mixer/MixerAudioSystem.h"
#include "adapters/mixer/ScopedEnv.h"
#include "adapters/sqlite/SqlitePreferences.h"
#include "base/Log.h"
#include "host/AppHost.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

constexpr const char* kNoDriver = "nosuchdriver";
// Windows draw with SDL's software renderer: these tests are about audio, and the accelerated
// renderer on the offscreen driver loads Mesa's EGL, whose allocations LeakSanitizer reports.
constexpr const char* kSoftwareDrawing =
    "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0";

TEST(SingAlongWithoutAudio, AWindowStartsWithoutAMicrophoneAndItsNullOutputKeepsTime) {
    ScopedEnv driver("SDL_AUDIODRIVER", kNoDriver);
    ScopedEnv renderer("SDL_RENDER_DRIVER", "software");
    ScopedEnv framebuffer("SDL_FRAMEBUFFER_ACCELERATION", "0");
    TempDir dir("no-audio");
    log::ClearHistory();
    Settings settings;
    settings.contentDir = SC_TEST_CONTENT_DIR;
    settings.dataDir = dir / "data";
    settings.windowWidth = 480;
    settings.windowHeight = 270;
    settings.logLevel = "warn";
    AppHost app(settings);
    EXPECT_EQ(app.Context().microphone, nullptr);
    EXPECT_EQ(log::HistoryCount("No microphone"), 1u);

    auto* audio = dynamic_cast<MixerAudioSystem*>(&app.Context().audio);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->OutputKind(), AudioOutputKind::Null);
    const uint64_t before = audio->GetMixer()->RenderedFrames();
    // Ten frames of 50 ms measured time: half a second of sound is mixed.
    for (int i = 0; i < 10; ++i) app.Frame(0.05);
    EXPECT_EQ(audio->GetMixer()->RenderedFrames() - before, uint64_t{Mixer::kSampleRate / 2});
}

// The real binary in a window (offscreen, in real time): dock, sing, the clip ends, the score is
// shown and kept. The one line about the missing microphone is the only complaint.
TEST(SingAlongWithoutAudio, TheAppInAWindowSingsAlongWithoutAVoiceAndStoresAScore) {
    TempDir dir("no-audio-window");
    StoreFirstDemoClip(dir.Path() / "data");
    WriteFile(dir / "sing.txt", R"(wait-until log ~ "Scene loaded: MainScene" 10
wait 0.5
tap PackSelector.buttonStart
wait 1
drag Deck.card[0] 0 -260 0.5
wait 1
expect SoundCardDeck.isDocked == true
tap SoundCardDeck.buttonSing
wait-until AdjustVideo.isPlaying == true 10
expect MicInput.isListening == false
wait-until log ~ "End Video" 10
wait-until ScoreManager.alpha > 0.9 3
wait-until ScoreManager.interactable == false 8
expect prefs.0_0_score >= 70
expect Deck.card[0].scoreLabel.text != ""
quit
)");
    const std::vector<std::string> args{
        "--scene",           "MainScene",  "--script",   dir / "sing.txt", "--content",
        SC_TEST_CONTENT_DIR, "--data-dir", dir / "data", "--window",       "480x270"};
    std::string command = "cd " + ShellQuote(dir.Path().string()) +
                          " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=" + kNoDriver + " " +
                          kSoftwareDrawing + " " + ShellQuote(SC_BINARY_PATH);
    for (const auto& a : args) command += " " + ShellQuote(a);
    command += " > " + ShellQuote(dir / "out.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "out.txt");
    const std::string output((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    size_t microphoneLines = 0;
    for (size_t at = output.find("No microphone"); at != std::string::npos;
         at = output.find("No microphone", at + 1))
        ++microphoneLines;
    EXPECT_EQ(microphoneLines, 1u) << output;
    SqlitePreferences prefs(dir / "data/preferences.db");
    EXPECT_GE(prefs.GetInt("0_0_score", 0), 70);
}

}  // namespace
}  // namespace sc::test
