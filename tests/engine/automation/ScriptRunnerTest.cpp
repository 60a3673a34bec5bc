// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>

#include "base/Log.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"
#include "scenes/demo/DemoScene.h"

namespace sc {
namespace {

// Runs script text through a ScriptRunner inside the test process, on a Runtime that has the demo
// scene loaded. The host is a set of callbacks into the fixture: one advances the runtime by a
// frame, one records screenshot requests instead of drawing, and two answer questions about
// preferences and files. Tests check the result's ok, line, message and quit, and measure waits on
// the runtime's own clock, not in real time. Scene and runner outlive a single Run, so taps,
// pressed pointers and elapsed time carry over to the next script in the same test.
class ScriptRunnerTest : public ::testing::Test {
protected:
    ScriptRunnerTest() {
        rt.RegisterScene("Demo", BuildDemoScene);
        rt.LoadScene("Demo");
        ScriptHost host;
        host.runFrame = [this] {
            rt.RunFrame();
            // The count goes up after the frame has run, so with 30 the element appears once the
            // thirtieth frame is over. The default of -1 is never reached, as the first value
            // compared is 1.
            if (++frames == lateElementFrame) {
                rt.CreateRoot("Late").AddComponent<UIElement>("LateElement");
            }
        };
        host.screenshot = [this](const std::string& f, const DrawOptions& options) {
            shots.push_back(f);
            shotOptions.push_back(options);
        };
        host.sources.preference = [this](const std::string& k) {
            auto it = prefs.find(k);
            // An unknown key reads as the number 0, which is what lets "expect prefs.missing == 0"
            // pass.
            return it == prefs.end() ? FieldValue{0.0} : FieldValue{it->second};
        };
        host.sources.fileExists = [](const std::string& n) { return n == "present.mp4"; };
        runner = std::make_unique<ScriptRunner>(rt, host);
    }
    Runtime rt;
    int frames = 0;
    int lateElementFrame = -1;  // the frame after which a UI element "LateElement" appears
    std::vector<std::string> shots;
    std::vector<DrawOptions> shotOptions;
    std::map<std::string, double> prefs{{"0_0_score", 85}};
    // Declared last and so destroyed first, before the runtime it was built on and the containers
    // that the host's callbacks use.
    std::unique_ptr<ScriptRunner> runner;
};

TEST_F(ScriptRunnerTest, TapDragWaitAndExpectDriveTheScene) {
    // In the wait-until line the first number belongs to the comparison and the trailing 2 is the
    // time limit in seconds.
    const auto r = runner->Run(R"(
        # comments and blank lines are skipped
        wait 0.5
        tap Demo.button
        expect Demo.taps == 1
        expect Demo.buttonLabel.text == "Taps: 1"
        expect log ~ "Demo button tapped 1 times"
        drag Demo.square 100 -50
        expect Demo.square.x >= 505
        expect Demo.square.y <= -160
        wait-until Demo.taps == 1 2
        expect prefs.0_0_score == 85
        expect prefs.missing == 0
        expect file.present.mp4 == true
        expect file.absent.mp4 == false
        expect ui.Nothing.visible == true
    )");
    // The last line fails: there is no such UI element.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 16);
    EXPECT_NE(r.message.find("no UI element"), std::string::npos) << r.message;
}

TEST_F(ScriptRunnerTest, FailuresReportTheLineAndWhy) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    };
    // The cases share one runner and scene, and message is only a part of the text expected. The
    // "release 2" case leaves pointer 1 pressed, which the later cases do not depend on. "window
    // shrink" gets the usage text although this host has no window, so the word is checked before
    // the host is.
    const Case cases[] = {
        {"wait 0.1\nexpect Demo.taps == 2\n", 2, "Demo.taps is 0"},
        {"tap Demo.nothing\n", 1, "no field or property 'nothing'"},
        {"wait-until Demo.taps == 3 0.5\n", 1, "timed out"},
        {"frobnicate\n", 1, "unknown command"},
        {"expect Demo.taps ~ 1\n", 1, "unknown operator"},
        {"expect Demo.title.text == \"unterminated\n", 1, "unterminated"},
        {"screenshot a.png sideways\n", 1, "usage: screenshot FILE [no-text | only PATH]"},
        {"screenshot a.png only Demo.nothing\n", 1, "no field or property 'nothing'"},
        {"describe\n", 1, "usage: describe FILE"},
        {"describe frame.json\n", 1, "cannot describe"},
        {"move 3 10 10\n", 1, "pointer 3 is not pressed"},
        {"press 1 Demo.button\nrelease 2\n", 2, "pointer 2 is not pressed"},
        {"press -1 Demo.button\n", 1, "a pointer id is a whole number"},
        {"press 1 Demo.button 5\n", 1, "expected X"},
        {"hold Demo.button\n", 1, "usage: hold PATH SECONDS"},
        {"window minimise\n", 1, "this host has no window to minimise"},
        {"window shrink\n", 1, "usage: window lose-focus|focus|minimise|restore|hide|show"},
    };
    for (const Case& c : cases) {
        const auto r = runner->Run(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.line, c.line) << c.script;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.script << " -> " << r.message;
    }
}

TEST_F(ScriptRunnerTest, PointersByIdMoveAtOnceAndHoldTakesItsTime) {
    // One finger drags the square while another taps the button.
    auto r = runner->Run(R"(
        press 1 Demo.square
        move 1 100 -50 0.2
        press 2 Demo.button
        release 2
        move 1 20 0
        release 1
        expect Demo.taps == 1
        expect Demo.square.x >= 525
        expect Demo.square.y <= -160
    )");
    // Moves are relative and add up: 100 and then 20 across, so the bound for x is 20 more than
    // the 505 that a drag of 100 alone has to reach.
    EXPECT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_FALSE(rt.Input().IsPointerDown());
    // A pointer pressed at screen pixels; a press while still pressed loses the old release.
    const double before = rt.Time();
    r = runner->Run("press 0 20 20\npress 0 20 20\nrelease 0\nhold Demo.button 0.5\n");
    EXPECT_TRUE(r.ok) << r.message;
    // One tap comes from the first script and one from the hold. The press at 20 20 adds none.
    EXPECT_TRUE(runner->Evaluate("Demo.taps == 2"));
    // Four commands take the 0.5 s of the hold plus five frames of 1/60 s, about 0.583 s. The
    // tolerance is far below one frame, so an extra frame in any command shows.
    EXPECT_NEAR(rt.Time() - before, 5.0 / 60 + 0.5, 1e-6);
}

TEST_F(ScriptRunnerTest, WindowChangesGoToTheHostAndTakeAFrame) {
    std::vector<WindowChange> asked;
    ScriptHost host;
    host.runFrame = [this] { rt.RunFrame(); };
    // Only records what was asked; the runtime itself is not sent to the background. The fixture's
    // own host leaves this callback unset, hence a second runner here.
    host.window = [&asked](WindowChange c) { asked.push_back(c); };
    ScriptRunner windowed(rt, host);
    const double before = rt.Time();
    const auto r = windowed.Run(
        "window lose-focus\nwindow focus\nwindow minimise\nwindow restore\nwindow hide\n"
        "window show\n");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(asked, (std::vector<WindowChange>{WindowChange::LoseFocus, WindowChange::Focus,
                                                WindowChange::Minimise, WindowChange::Restore,
                                                WindowChange::Hide, WindowChange::Show}));
    // Six commands at one frame each make 0.1 s.
    EXPECT_NEAR(rt.Time() - before, 6.0 / 60, 1e-9);
}

TEST_F(ScriptRunnerTest, WaitUntilTimesOutInAppTimeAndQuitEndsTheScript) {
    const double before = rt.Time();
    auto r = runner->Run("wait-until Demo.taps == 5 1.5\n");
    EXPECT_FALSE(r.ok);
    // Time moves in whole frames, so the wait may overshoot its limit by up to one frame of 1/60
    // s.
    EXPECT_NEAR(rt.Time() - before, 1.5, 1.0 / 60 + 1e-9);
    r = runner->Run(
        "screenshot shot.png\nscreenshot \"bare.png\" no-text\nscreenshot button.png only "
        "Demo.button\nquit\nexpect Demo.taps == 99\n");
    // The expectation after quit would fail if it ran, so ok also shows that the script stopped
    // there.
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.quit);
    EXPECT_EQ(shots, (std::vector<std::string>{"shot.png", "bare.png", "button.png"}));
    ASSERT_EQ(shotOptions.size(), 3u);
    EXPECT_TRUE(shotOptions[0].texts && !shotOptions[0].only);
    EXPECT_FALSE(shotOptions[1].texts);
    ASSERT_NE(shotOptions[2].only, nullptr);
    EXPECT_EQ(shotOptions[2].only->Name(), "button");
}

TEST_F(ScriptRunnerTest, WaitUntilWaitsForAPathThatDoesNotResolveYet) {
    lateElementFrame = 30;
    const double before = rt.Time();
    auto r = runner->Run("wait-until ui.LateElement.visible == true 2\n");
    EXPECT_TRUE(r.ok) << r.message;
    // No frame has gone through the host before this script, so the thirtieth frame falls at 0.5
    // s, well inside the limit of 2 s.
    EXPECT_NEAR(rt.Time() - before, 30.0 / 60, 1.0 / 60 + 1e-9);
    // A path that never resolves is reported at the deadline, with why it did not resolve.
    r = runner->Run("wait-until ui.Never.visible == true 1\n");
    EXPECT_FALSE(r.ok);
    // Still measured from the start of the first script: 0.5 s for that wait and 1 s for this one.
    // Each may overshoot by a frame, so the tolerance is two.
    EXPECT_NEAR(rt.Time() - before, 30.0 / 60 + 1, 2.0 / 60 + 1e-9);
    EXPECT_NE(r.message.find("timed out after 1 s: no UI element 'Never'"), std::string::npos)
        << r.message;
    // A malformed expression still fails at once.
    const double at = rt.Time();
    r = runner->Run("wait-until ui.LateElement.visible ~~ true 1\n");
    EXPECT_FALSE(r.ok);
    // No frame may pass: a bad operator cannot become valid by waiting, unlike a path that does
    // not resolve yet.
    EXPECT_NEAR(rt.Time(), at, 1e-9);
}

}  // namespace
}  // namespace sc
