// SPDX-License-Identifier: Apache-2.0
// Broken shipped content: each case copies the generated content, breaks one file and starts the
// app on it. Every case must end in one clear message that names the file and the problem, and
// the app must not crash: a bad catalogue stops start-up with exit code 1, anything else leaves
// the app running without the broken part.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "core/AudioManager.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Runtime.h"
#include "host/AppHost.h"
#include "support/LinkedContent.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

namespace fs = std::filesystem;

// Starts the app on content with one file damaged and checks what it reports. Each case makes its
// own BrokenContent and lets its breakIt remove or rewrite a file there before anything is
// started. The catalogue cases run the app as a separate process, since they check its exit code
// and printed output. The others build an AppHost in this process with StartApp, and read the
// result from log::History() or from the live objects. That history outlives a single app, so the
// cases that count messages must clear it before each start.
struct BadContentDir {
    TempDir dir{"badcontent"};
};

// The generated content, linked, in a folder of its own beside the run's data folder.
class BrokenContent : private BadContentDir, public LinkedContent {
public:
    // Base classes are built in the order they are listed, so BadContentDir's folder exists before
    // its path is passed on here. If dir were an ordinary member of this class, it would be built
    // after LinkedContent and its path would be read too early.
    BrokenContent() : LinkedContent(dir.Path() / "content") {}
    const TempDir& Dir() const { return dir; }
};

// The app in-process on the broken content, headless, with the console quiet: the expected errors
// are read from the log history.
std::unique_ptr<AppHost> StartApp(const BrokenContent& content, const std::string& scene) {
    Settings s;
    s.headless = true;
    s.contentDir = content.Root().string();
    s.dataDir = content.Dir() / "data";
    s.lang = "en";
    // The bucket is read from SC_TEST_CONTENT_DIR through a file URL, not from the case's own
    // folder under content.Root().
    s.bucket = "file://" + std::string(SC_TEST_CONTENT_DIR) + "/bucket";
    s.logLevel = "off";
    auto app = std::make_unique<AppHost>(s);
    app->LoadScene(scene);
    return app;
}

::testing::AssertionResult RunScript(AppHost& app, const std::string& script) {
    ScriptRunner runner(app.GetRuntime(), app.MakeScriptHost());
    const ScriptResult r = runner.Run(script);
    if (r.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "line " << r.line << ": " << r.text << "\n  " << r.message;
}

// Serves only the failure text of OneMessage: each matching line goes on an indented line of its
// own, and the placeholder stands in when nothing matched.
std::string ErrorLines(std::string_view text) {
    std::string out;
    for (const auto& line : log::History()) {
        if (line.find(text) != std::string::npos) out += "\n  " + line;
    }
    return out.empty() ? "\n  (no log line names it)" : out;
}

// Exactly one log line names `file`, and it also states `problem`.
::testing::AssertionResult OneMessage(const std::string& file, const std::string& problem) {
    const auto history = log::History();
    std::vector<std::string> naming;
    for (const auto& line : history) {
        if (line.find(file) != std::string::npos) naming.push_back(line);
    }
    // The size is tested first, so naming[0] is never read from an empty list. A second line
    // naming the file fails the check even when both state the right problem, which catches an
    // error that is logged again and again.
    if (naming.size() == 1 && naming[0].find(problem) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected one line naming " << file << " with \""
                                         << problem << "\", got:" << ErrorLines(file);
}

// The message is looked for in the output of the run, because the log history of this process does
// not hold what another process logs.
TEST(BadContent, BrokenCatalogueStopsStartUpWithOneMessageNamingIt) {
    struct Case {
        const char* what;
        std::function<void(BrokenContent&)> breakIt;
        const char* problem;
    };
    const Case cases[] = {
        {"missing", [](BrokenContent& c) { c.Remove("Catalogue.json"); }, "cannot open"},
        {"not JSON",
         [](BrokenContent& c) { c.Write("Catalogue.json", "{\"m_Items\": [{\"id\": 1,"); },
         "not valid JSON"},
        {"no items", [](BrokenContent& c) { c.Write("Catalogue.json", "{\"m_Items\": []}"); },
         "no items"},
        {"a gap in the card numbers",
         [](BrokenContent& c) {
             // Taking out one card leaves valid JSON with many items, so this case gets past the
             // parsing and empty-list checks and can only be caught by looking at the numbering
             // within a pack.
             auto doc = nlohmann::json::parse(c.Read("Catalogue.json"));
             auto& items = doc["m_Items"];
             for (auto it = items.begin(); it != items.end(); ++it) {
                 if ((*it)["pack"] == 2 && (*it)["no"] == 3) {
                     // Erasing invalidates the iterator, so the loop has to end here; the
                     // increment would otherwise step from an iterator that is no longer valid.
                     items.erase(it);
                     break;
                 }
             }
             c.Write("Catalogue.json", doc.dump());
         },
         "pack 2 has no card 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrokenContent content;
        c.breakIt(content);
        // The script contains no expectation, so a failed script check cannot be the source of
        // exit code 1.
        WriteFile(content.Dir() / "s.txt", "wait 1\n");
        const auto run = RunSoundCards(
            {"--headless", "--script", content.Dir() / "s.txt", "--content",
             content.Root().string(), "--data-dir", content.Dir() / "data", "--scene", "MainScene"},
            content.Dir().Path().string());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string file = (content.Root() / "Catalogue.json").string();
        // Searches for the full path with a colon after it, so a bare mention of the file name
        // elsewhere in the output is not enough.
        EXPECT_NE(run.output.find(file + ": "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.problem), std::string::npos) << run.output;
    }
}

TEST(BadContent, BrokenResourceIsOneMessageAndTheAppRunsOnWithoutIt) {
    struct Case {
        const char* what;
        std::function<void(BrokenContent&)> breakIt;
        const char* file;  // the name the message must carry
        const char* problem;
    };
    const Case cases[] = {
        {"card atlas manifest missing", [](BrokenContent& c) { c.Remove("Images/Cards.json"); },
         "Cards.json", "file not found"},
        {"card atlas manifest broken",
         [](BrokenContent& c) {
             // Cutting the text at half its length leaves brackets open, so this case fails in
             // parsing. The UI.json case further down parses well and fails on the value of
             // "pages" instead.
             const std::string text = c.Read("Images/Cards.json");
             c.Write("Images/Cards.json", text.substr(0, text.size() / 2));
         },
         "Cards.json", "invalid JSON"},
        {"card atlas page missing", [](BrokenContent& c) { c.Remove("Images/Cards_3.png"); },
         "Cards_3.png", "could not be loaded"},
        {"interface atlas manifest broken",
         [](BrokenContent& c) { c.Write("Images/UI.json", "{\"pages\": 3}"); }, "UI.json",
         "\"pages\""},
        {"a sound that is not audio",
         [](BrokenContent& c) { c.Write("Sounds/flip.wav", "RIFF but not really"); }, "flip.wav",
         "Sound not loaded"},
        {"a localization row with too few cells",
         [](BrokenContent& c) {
             std::string text = c.Read("Localization/System.csv");
             const std::string row = "Quit.Title,Quit,종료,Keluar";
             const size_t at = text.find(row);
             // A fatal assertion leaves only this lambda. The test is then marked as failed, but
             // the case still goes on with the table unchanged.
             ASSERT_NE(at, std::string::npos) << "the shipped table changed; pick another row";
             // The row drops from four cells to two, while the expected message asks for 4.
             text.replace(at, row.size(), "Quit.Title,Quit");
             c.Write("Localization/System.csv", text);
         },
         "System.csv", "expected 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrokenContent content;
        c.breakIt(content);
        // Without this, lines from earlier cases would be counted too: the first two cases both
        // name Cards.json, so the second would find two lines and fail.
        log::ClearHistory();
        auto app = StartApp(content, "MainScene");
        // The pack screen comes up and a pack opens, with whatever is missing left out.
        EXPECT_TRUE(RunScript(*app, R"(
            wait 0.5
            tap PackSelector.buttonStart
            wait 1
            expect ui.PlayerMode.visible == true
        )"));
        EXPECT_EQ(app->GetRuntime().SceneName(), "MainScene");
        // Checked after the script, so that a message repeated while frames run or while the pack
        // opens is counted as well.
        EXPECT_TRUE(OneMessage(c.file, c.problem));
    }
}

TEST(BadContent, SoundThatIsNotAudioLeavesOnlyThatNameUnregistered) {
    BrokenContent content;
    content.Write("Sounds/flip.wav", "not audio at all");
    auto app = StartApp(content, "MainScene");
    app->Frame();
    const auto& clips = AudioManager::dictionaryAudios();
    EXPECT_EQ(clips.count("flip"), 0u);
    EXPECT_EQ(clips.count("dock"), 1u);
    EXPECT_EQ(clips.count("undock"), 1u);
    // Playing a name without a clip is an exception for the caller, not silence. The two
    // neighbouring clips above show that loading went on past the bad file.
    EXPECT_THROW(AudioManager::Instance->Play("flip"), SoundNotFoundError);
}

TEST(BadContent, SplashWithAnUnplayableClipStaysOnScreenAndLogsWhy) {
    struct Case {
        const char* what;
        std::function<void(BrokenContent&)> breakIt;
    };
    const Case cases[] = {
        {"not a video",
         [](BrokenContent& c) { c.Write("Splash/splash.mp4", "this is not a video file"); }},
        {"missing", [](BrokenContent& c) { c.Remove("Splash/splash.mp4"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrokenContent content;
        c.breakIt(content);
        log::ClearHistory();
        auto app = StartApp(content, "Splash");
        // Well past the good clip's length and fade: no fade starts and no time-out moves on.
        EXPECT_TRUE(RunScript(*app, R"(
            wait 8
            expect Splash.fadesStarted == 0
        )"));
        // The scene name is read after the script's wait, so it shows that the splash did not move
        // on by itself in that time.
        EXPECT_EQ(app->GetRuntime().SceneName(), "Splash");
        EXPECT_TRUE(OneMessage("splash.mp4", "Cannot play video"));
    }
}

}  // namespace
}  // namespace sc::test
