#pragma once
// ScriptRunner: runs a headless automation script against a live runtime, one command per line
// ("#" starts a comment):
//   wait S | wait-until EXPR [S] | tap PATH | drag PATH DX DY [S] | key back | expect EXPR |
//   screenshot FILE [no-text | only PATH] | describe FILE | quit
// EXPR is `PATH OP VALUE` (==, !=, <, <=, >, >=; numbers equal within 0.01) or `log ~ "TEXT"`.
// The runner drives frames itself through the host; it stops at the first failing line.

#include <functional>
#include <string>
#include <vector>

#include "engine/automation/PathResolver.h"
#include "engine/scene/SceneRenderer.h"

namespace sc {

struct ScriptHost {
    std::function<void()> runFrame;  // one whole frame
    // Writes the current frame as drawn with `options` (the whole frame by default).
    std::function<void(const std::string& file, const DrawOptions& options)> screenshot;
    // Writes what the current frame draws (FrameDescription).
    std::function<void(const std::string& file)> describe;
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

    Runtime& runtime_;
    ScriptHost host_;
    PathResolver resolver_;
};

// Splits a command line into words; a double-quoted word keeps its spaces (quotes kept).
std::vector<std::string> SplitScriptWords(const std::string& line);

}  // namespace sc
