// SPDX-License-Identifier: Apache-2.0
// The automation script reader on arbitrary text, run against a small live scene (a canvas with a
// button and a label) on the virtual clock, with frames capped so that long waits end. Any text
// runs to its end, to `quit`, or to one failing line: that line's number and text, and a reason.
// Every line splits into words that are not empty and hold no blank outside quotes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kMaxFrames = 600;

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

void CheckWords(const std::string& line) {
    std::vector<std::string> words;
    try {
        words = sc::SplitScriptWords(line);
    } catch (const std::runtime_error&) {
        return;  // an unterminated string: the line fails with that reason when it is run
    }
    for (const std::string& word : words) {
        if (word.empty()) sc::fuzz::Broken("an empty word in: " + line);
        bool quoted = false;
        for (const char c : word) {
            if (c == '"') quoted = !quoted;
            if (!quoted && (c == ' ' || c == '\t'))
                sc::fuzz::Broken("a blank inside the word \"" + word + "\"");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        sc::log::SetConsoleLevel(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    sc::log::ClearHistory();
    const std::string script(reinterpret_cast<const char*>(data), size);
    sc::Runtime runtime(sc::RuntimeOptions{});
    sc::Node& canvas = runtime.CreateRoot("Canvas");
    canvas.AddCanvas();
    sc::Node& button = canvas.CreateChild("button");
    button.AddImage();
    button.AddButton();
    canvas.CreateChild("label").AddText().SetText("hello");

    int frames = 0;
    sc::ScriptHost host;
    host.runFrame = [&] {
        runtime.RunFrame();
        if (++frames >= kMaxFrames) runtime.RequestQuit();
    };
    host.screenshot = [](const std::string&, const sc::DrawOptions&) {};
    host.describe = [](const std::string&) {};
    host.sources.preference = [](const std::string&) { return sc::FieldValue{0.0}; };
    host.sources.fileExists = [](const std::string&) { return false; };
    sc::ScriptRunner runner(runtime, host);
    const sc::ScriptResult result = runner.Run(script);

    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!result.ok) {
        if (result.line < 1 || result.line > static_cast<int>(lines.size()))
            sc::fuzz::Broken("a failure at line " + std::to_string(result.line));
        if (result.text != Trimmed(lines[static_cast<size_t>(result.line - 1)]))
            sc::fuzz::Broken("a failure that quotes another line: " + result.text);
        if (result.message.empty()) sc::fuzz::Broken("a failure without a reason");
    }
    for (const std::string& line : lines) CheckWords(Trimmed(line));
    return 0;
}
