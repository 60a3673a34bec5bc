// SPDX-License-Identifier: Apache-2.0
#pragma once
// ScriptRunner: runs a headless automation script against a live runtime, one command per line
// ("#" starts a comment):
//   wait S | wait-until EXPR [S] | tap PATH | drag PATH DX DY [S] | hold PATH S |
//   press ID PATH | press ID X Y | move ID DX DY [S] | release ID | window CHANGE | key back |
//   expect EXPR | screenshot FILE [no-text | only PATH] | describe FILE | quit
// EXPR is `PATH OP VALUE` (==, !=, <, <=, >, >=; numbers equal within 0.01) or `log ~ "TEXT"`.
// The runner drives frames itself through the host; it stops at the first failing line.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"
#include "engine/automation/PathResolver.h"
#include "engine/scene/SceneRenderer.h"

namespace sc {

// What `window` asks of the window, as the system would do it: lose-focus (another window is in
// front), focus, minimise (which takes the focus too), restore (shown again, in front, with the
// focus), hide (a browser tab in the background), show.
enum class WindowChange { LoseFocus, Focus, Minimise, Restore, Hide, Show };
// The change a script names ("lose-focus", "focus", "minimise", "restore", "hide", "show").
std::optional<WindowChange> WindowChangeNamed(std::string_view word);

struct ScriptHost {
    std::function<void()> runFrame;  // one whole frame
    // Writes the current frame as drawn with `options` (the whole frame by default).
    std::function<void(const std::string& file, const DrawOptions& options)> screenshot;
    // Writes what the current frame draws (FrameDescription).
    std::function<void(const std::string& file)> describe;
    // Sends the window event(s) of a change through the platform; null without a window.
    std::function<void(WindowChange)> window;
    PathSources sources;
};

struct ScriptResult {
    bool ok = true;
    bool quit = false;  // the script said quit, or the application asked to end
    int line = 0;       // the failing line (1-based)
    std::string text;   // its text
    std::string message;
};

class ScriptRunner {
public:
    ScriptRunner(Runtime& runtime, ScriptHost host);

    ScriptResult Run(const std::string& script);
    ScriptResult RunFile(const std::string& path);

    // Evaluates one expression now (used by `expect` and `wait-until`); throws PathError.
    bool Evaluate(const std::string& expr, std::string* detail = nullptr) const;

private:
    void Frame();
    void WaitSeconds(double seconds);
    void Tap(const std::string& path);
    void Drag(const std::string& path, float dx, float dy, double seconds);
    void Hold(const std::string& path, double seconds);
    // The centre of the active node PATH, in screen pixels.
    Vec2 CentreOfPath(const std::string& path) const;
    // Moves pointer `id` from `from` by (dx, dy) over `seconds`, a step a frame.
    void MoveSteps(int id, Vec2 from, Vec2 by, double seconds);
    void Press(const std::vector<std::string>& words);
    void MovePointer(const std::vector<std::string>& words);
    void Release(const std::vector<std::string>& words);
    void Window(const std::vector<std::string>& words);

    Runtime& runtime_;
    ScriptHost host_;
    PathResolver resolver_;
    std::map<int, Vec2> pressed_;  // the pointers `press` holds, where they are
};

// Splits a command line into words; a double-quoted word keeps its spaces (quotes kept).
std::vector<std::string> SplitScriptWords(const std::string& line);

}  // namespace sc
