// SPDX-License-Identifier: Apache-2.0
#include "engine/automation/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

// Runs an automation script line by line, turning each command into pointer events, frames, window
// changes, pictures or checks. A command only queues its input, and the frame it runs next
// delivers it, so the order of queueing and Frame matters. Expressions resolve a path to a
// FieldValue and compare it with a literal, using one tolerance for numbers and colour parts.
// Pointers held by press stay in pressed_ between lines, and move and release need that entry.
// Problems travel as exceptions up to Run, which turns the first into a failed ScriptResult.
constexpr double kEqualTolerance = 0.01;
// Counted in the runtime's time, like every wait here, not in wall-clock time.
constexpr double kDefaultWaitUntil = 10.0;
// Shared by drag and move when the script gives no seconds; MoveSteps turns it into a number of
// frames.
constexpr double kDefaultDrag = 0.3;

// Raised for malformed commands and failed checks. It is a separate type from PathError because
// wait-until retries a PathError but must let this one end the script.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The carriage return is in the set so that scripts with Windows line endings parse like others. A
// line of blanks alone gives an empty string.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

double ParseNumber(const std::string& word, const char* what) {
    try {
        size_t used = 0;
        const double v = std::stod(word, &used);
        // std::stod stops at the first character it cannot use, so "5s" would read as 5; comparing
        // the used length with the word rejects it. The exception thrown here is caught just below
        // and reworded, as are the ones stod throws itself.
        if (used != word.size()) throw std::invalid_argument(word);
        return v;
    } catch (const std::exception&) {
        throw ScriptError(std::string("expected ") + what + ", got '" + word + "'");
    }
}

std::string FormatSeconds(double seconds) {
    char buf[32];
    // %g drops trailing zeros, so a limit of 10.0 reads "10" in the timeout message.
    std::snprintf(buf, sizeof buf, "%g", seconds);
    return buf;
}

bool IsQuoted(const std::string& w) {
    // The length test keeps a lone quote from counting as both its own opening and closing mark.
    return w.size() >= 2 && w.front() == '"' && w.back() == '"';
}

std::string Unquoted(const std::string& w) {
    return IsQuoted(w) ? w.substr(1, w.size() - 2) : w;
}

// The quotes decide the type: "5" in quotes is a string and 5 is a number, so a bare word that is
// neither true, false nor numeric is an error rather than a string.
FieldValue ParseLiteral(const std::string& w) {
    if (IsQuoted(w)) return FieldValue{w.substr(1, w.size() - 2)};
    if (w == "true") return FieldValue{true};
    if (w == "false") return FieldValue{false};
    return FieldValue{ParseNumber(w, "a number, true, false or a \"string\"")};
}

// Colours read as "r,g,b,a" strings; compare them component-wise.
bool ParseColor(const std::string& s, double out[4]) {
    std::stringstream ss(s);
    std::string part;
    int n = 0;
    while (std::getline(ss, part, ',')) {
        // Checked before the write below, so a fifth part cannot run past out[3].
        if (n >= 4) return false;
        try {
            out[n++] = std::stod(part);
        } catch (const std::exception&) {
            return false;
        }
    }
    // Three parts get an opaque alpha: "1,0,0" becomes 1,0,0,1 and so equals "1,0,0,1".
    if (n == 3) out[3] = 1, n = 4;
    return n == 4;
}

// Returns negative, zero or positive like strcmp. When the types do not match it clears
// `comparable` and the returned 1 means nothing, so callers must test the flag first.
int Compare(const FieldValue& a, const FieldValue& b, bool& comparable) {
    comparable = true;
    auto num = [](const FieldValue& v, double& out) {
        if (auto* d = std::get_if<double>(&v)) return out = *d, true;
        // Booleans count as 1 and 0, so a true property also equals the literal 1.
        if (auto* bo = std::get_if<bool>(&v)) return out = *bo ? 1 : 0, true;
        return false;
    };
    double x, y;
    if (num(a, x) && num(b, y)) {
        // Values within the tolerance are equal for the ordering operators too: for 0.5 and 0.505
        // this gives 0, so < is false and <= is true.
        if (std::fabs(x - y) <= kEqualTolerance) return 0;
        return x < y ? -1 : 1;
    }
    auto* sa = std::get_if<std::string>(&a);
    auto* sb = std::get_if<std::string>(&b);
    if (sa && sb) {
        double ca[4], cb[4];
        // Only when both strings parse as colours are they compared by number; otherwise the plain
        // text comparison below applies.
        if (ParseColor(*sa, ca) && ParseColor(*sb, cb)) {
            for (int i = 0; i < 4; ++i) {
                // The first component that differs by more than the tolerance decides the order.
                if (std::fabs(ca[i] - cb[i]) > kEqualTolerance) return ca[i] < cb[i] ? -1 : 1;
            }
            return 0;
        }
        return sa->compare(*sb) < 0 ? -1 : (*sa == *sb ? 0 : 1);
    }
    comparable = false;
    return 1;
}

int ParsePointerId(const std::string& word) {
    const double id = ParseNumber(word, "a pointer id");
    // Tested before the cast to int. NaN fails as well, because it is unequal to its own floor.
    if (id < 0 || id != std::floor(id) || id > 1000)
        throw ScriptError("a pointer id is a whole number from 0 to 1000, got '" + word + "'");
    return static_cast<int>(id);
}

}  // namespace

// Quotes stay in the word so that later steps can tell a string from a number or a boolean: log ~
// "a b" gives three words, the last still quoted. Runs of blanks make no empty words.
std::vector<std::string> SplitScriptWords(const std::string& line) {
    std::vector<std::string> words;
    std::string cur;
    bool inQuote = false, any = false;
    for (char c : line) {
        if (c == '"') {
            inQuote = !inQuote;
            cur += c;
            any = true;
        } else if (!inQuote && (c == ' ' || c == '\t')) {
            if (any) words.push_back(cur), cur.clear(), any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (inQuote) throw ScriptError("unterminated string");
    if (any) words.push_back(cur);
    return words;
}

// The resolver takes its sources from host_, not from the parameter, which has been moved from by
// then. This relies on host_ being declared before resolver_ in the class.
ScriptRunner::ScriptRunner(Runtime& runtime, ScriptHost host)
    : runtime_(runtime), host_(std::move(host)), resolver_(runtime, host_.sources) {}

void ScriptRunner::Frame() {
    host_.runFrame();
}

// Throws ScriptError for a malformed expression and lets PathError from the resolver pass through;
// wait-until treats the two differently.
bool ScriptRunner::Evaluate(const std::string& expr, std::string* detail) const {
    const auto words = SplitScriptWords(expr);
    if (words.size() == 3 && words[0] == "log" && words[1] == "~") {
        if (!IsQuoted(words[2])) throw ScriptError("log ~ needs a \"quoted text\"");
        const bool ok = log::HistoryContains(words[2].substr(1, words[2].size() - 2));
        if (detail) *detail = ok ? "found" : "no log line contains it";
        return ok;
    }
    if (words.size() != 3) throw ScriptError("expected PATH OP VALUE, got '" + expr + "'");
    const std::string& op = words[1];
    const FieldValue actual = resolver_.Resolve(words[0]);
    const FieldValue expected = ParseLiteral(words[2]);
    bool comparable = false;
    const int c = Compare(actual, expected, comparable);
    // Filled in before the operator is applied, so that a failed expect or a timeout can report
    // the actual value.
    if (detail) *detail = words[0] + " is " + DescribeValue(actual);
    if (!comparable) {
        // Values of different types are simply unequal, so == and != still have an answer, while
        // an ordering has none and is an error.
        if (op == "==") return false;
        if (op == "!=") return true;
        throw ScriptError(words[0] + " is " + DescribeValue(actual) + ", which cannot be ordered");
    }
    if (op == "==") return c == 0;
    if (op == "!=") return c != 0;
    if (op == "<") return c < 0;
    if (op == "<=") return c <= 0;
    if (op == ">") return c > 0;
    if (op == ">=") return c >= 0;
    throw ScriptError("unknown operator '" + op + "'");
}

void ScriptRunner::WaitSeconds(double seconds) {
    // The loop below runs whole frames until runtime time reaches the target. The 1e-9 slack keeps
    // rounding in the summed time from costing an extra frame, and zero or negative seconds run
    // none.
    const double target = runtime_.Time() + seconds;
    while (runtime_.Time() < target - 1e-9 && !runtime_.QuitRequested()) Frame();
}

static Vec2 CentreOf(const Node& n) {
    Vec2 c[4];
    n.WorldCorners(c);
    // The midpoint of a diagonal, taking corners 0 and 2 as opposite, stays the centre when the
    // node is rotated.
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

Vec2 ScriptRunner::CentreOfPath(const std::string& path) const {
    Node* n = resolver_.ResolveNode(path);
    if (!n || !n->ActiveInHierarchy()) throw ScriptError(path + " names no active node");
    return CentreOf(*n);
}

// The tap goes through hit testing at the node's centre, so a raycast target drawn over that point
// receives it instead of the named node.
void ScriptRunner::Tap(const std::string& path) {
    const Vec2 p = CentreOfPath(path);
    runtime_.Input().PointerDown(p);
    // Without a frame here the press and the release would wait in the same queue and be handled
    // together, and no frame would show the button held.
    Frame();
    runtime_.Input().PointerUp(p);
    Frame();
}

void ScriptRunner::MoveSteps(int id, Vec2 from, Vec2 by, double seconds) {
    // Per-frame steps; a move of no finite length, or one that outlasts the app, ends early.
    const double frames = seconds / Clock::kVirtualFrame;
    // At least one step is made, so zero seconds still moves the whole way in a single frame. The
    // finite test comes first because converting NaN to int is undefined.
    const int steps =
        std::isfinite(frames) ? static_cast<int>(std::clamp(std::round(frames), 1.0, 1e7)) : 1;
    for (int i = 1; i <= steps && !runtime_.QuitRequested(); ++i) {
        // Each position is computed from the start, so rounding does not build up and the last
        // step, with t at 1, lands on the end. Three steps of a 30 pixel move go to 10, 20 and 30.
        const float t = static_cast<float>(i) / steps;
        runtime_.Input().PointerMove({from.x + by.x * t, from.y + by.y * t}, id);
        Frame();
    }
}

void ScriptRunner::Drag(const std::string& path, float dx, float dy, double seconds) {
    const Vec2 start = CentreOfPath(path);
    runtime_.Input().PointerDown(start);
    Frame();
    // The moves go out as pointer 0, which has to be the id the press and release use by default,
    // since a move for an id without a gesture is ignored.
    MoveSteps(0, start, {dx, dy}, seconds);
    runtime_.Input().PointerUp({start.x + dx, start.y + dy});
    Frame();
}

void ScriptRunner::Hold(const std::string& path, double seconds) {
    const Vec2 p = CentreOfPath(path);
    runtime_.Input().PointerDown(p);
    Frame();
    WaitSeconds(seconds);
    runtime_.Input().PointerUp(p);
    Frame();
}

// The id and the position are worked out before anything is stored or queued, so a bad word or
// path leaves pressed_ as it was.
void ScriptRunner::Press(const std::vector<std::string>& words) {
    if (words.size() != 3 && words.size() != 4)
        throw ScriptError("usage: press ID PATH, or press ID X Y");
    const int id = ParsePointerId(words[1]);
    const Vec2 at = words.size() == 3 ? CentreOfPath(words[2])
                                      : Vec2{static_cast<float>(ParseNumber(words[2], "X")),
                                             static_cast<float>(ParseNumber(words[3], "Y"))};
    // Pressing a pointer that is still pressed leaves its release lost, as a device can.
    pressed_[id] = at;
    runtime_.Input().PointerDown(at, id);
    Frame();
}

void ScriptRunner::MovePointer(const std::vector<std::string>& words) {
    if (words.size() != 4 && words.size() != 5) throw ScriptError("usage: move ID DX DY [SECONDS]");
    const int id = ParsePointerId(words[1]);
    auto it = pressed_.find(id);
    if (it == pressed_.end()) throw ScriptError("pointer " + words[1] + " is not pressed");
    const Vec2 by{static_cast<float>(ParseNumber(words[2], "DX")),
                  static_cast<float>(ParseNumber(words[3], "DY"))};
    // The old position is copied before the entry advances: with the pointer at (100,50), a move
    // by 20 0 stores (120,50) and then steps from (100,50). The next move or release continues
    // from the stored end.
    const Vec2 from = it->second;
    it->second = from + by;
    MoveSteps(id, from, by, words.size() == 5 ? ParseNumber(words[4], "seconds") : kDefaultDrag);
}

void ScriptRunner::Release(const std::vector<std::string>& words) {
    if (words.size() != 2) throw ScriptError("usage: release ID");
    const int id = ParsePointerId(words[1]);
    auto it = pressed_.find(id);
    if (it == pressed_.end()) throw ScriptError("pointer " + words[1] + " is not pressed");
    // Copied out because erasing the entry invalidates the iterator, and the release must happen
    // where the pointer last was.
    const Vec2 at = it->second;
    pressed_.erase(it);
    runtime_.Input().PointerUp(at, id);
    Frame();
}

// The match is exact, including case; an unknown word gives nullopt, which Window reports as a
// usage error.
std::optional<WindowChange> WindowChangeNamed(std::string_view word) {
    static const std::pair<const char*, WindowChange> kChanges[] = {
        {"lose-focus", WindowChange::LoseFocus},
        {"focus", WindowChange::Focus},
        {"minimise", WindowChange::Minimise},
        {"restore", WindowChange::Restore},
        {"hide", WindowChange::Hide},
        {"show", WindowChange::Show},
    };
    for (const auto& [name, change] : kChanges) {
        if (word == name) return change;
    }
    return std::nullopt;
}

void ScriptRunner::Window(const std::vector<std::string>& words) {
    const auto change = words.size() == 2 ? WindowChangeNamed(words[1]) : std::nullopt;
    if (!change) throw ScriptError("usage: window lose-focus|focus|minimise|restore|hide|show");
    // The usage test comes first, so words[1] is known to exist when this message is built.
    if (!host_.window) throw ScriptError("this host has no window to " + words[1]);
    host_.window(*change);
    // The platform hands the event over with the next frame's input.
    Frame();
    // The pointers the app forgot with the focus are forgotten here too.
    if (runtime_.InBackground()) pressed_.clear();
}

ScriptResult ScriptRunner::RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptResult r;
        // The line number stays 0, which tells an unreadable file from a failing script line.
        r.ok = false;
        r.message = "cannot read script " + path;
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Run(ss.str());
}

ScriptResult ScriptRunner::Run(const std::string& script) {
    ScriptResult result;
    std::istringstream in(script);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // The copy is cut and trimmed while raw stays whole, so an error can quote the line with
        // its comment.
        std::string line = raw;
        // A '#' outside quotes starts a comment.
        bool inQuote = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') inQuote = !inQuote;
            if (line[i] == '#' && !inQuote) {
                line.resize(i);
                break;
            }
        }
        line = Trim(line);
        if (line.empty()) continue;
        try {
            // Inside the try, so an unterminated string is reported with its line number. The line
            // is not blank here, so there is at least one word.
            auto words = SplitScriptWords(line);
            const std::string& cmd = words[0];
            // Taken from the line rather than joined from the words, which keeps the spacing
            // inside quotes. The command's length fits because words keep their quotes.
            const std::string rest = Trim(line.substr(cmd.size()));
            if (cmd == "wait") {
                if (words.size() != 2) throw ScriptError("usage: wait SECONDS");
                WaitSeconds(ParseNumber(words[1], "seconds"));
            } else if (cmd == "wait-until") {
                std::string expr = rest;
                double limit = kDefaultWaitUntil;
                // An optional time limit follows the expression's value.
                const bool isLog = words.size() >= 2 && words[1] == "log";
                if ((isLog && words.size() == 5) || (!isLog && words.size() == 5)) {
                    limit = ParseNumber(words.back(), "seconds");
                    // Searching from the end matters when value and limit look alike: in
                    // "Deck.count >= 5 5" only the second 5 is cut off.
                    expr = Trim(rest.substr(0, rest.rfind(words.back())));
                } else if (words.size() != 4) {
                    throw ScriptError("usage: wait-until EXPR [SECONDS]");
                }
                const double deadline = runtime_.Time() + limit;
                std::string detail;
                // A path that does not resolve yet (a screen still being built) is simply not
                // true yet; its resolution error is the answer if it never resolves.
                const auto holds = [&] {
                    // Only PathError is swallowed; a ScriptError, such as an unknown operator,
                    // fails the line at once instead of waiting for the limit.
                    try {
                        return Evaluate(expr, &detail);
                    } catch (const PathError& e) {
                        detail = e.what();
                        return false;
                    }
                };
                // The condition is tested before the deadline, so one that already holds passes
                // without running a frame, and a limit of 0 still gets one test.
                while (!holds()) {
                    if (runtime_.Time() >= deadline - 1e-9) {
                        throw ScriptError("timed out after " + FormatSeconds(limit) +
                                          " s: " + detail);
                    }
                    if (runtime_.QuitRequested())
                        throw ScriptError("the application quit: " + detail);
                    Frame();
                }
            } else if (cmd == "tap") {
                if (words.size() != 2) throw ScriptError("usage: tap PATH");
                Tap(words[1]);
            } else if (cmd == "drag") {
                if (words.size() != 4 && words.size() != 5)
                    throw ScriptError("usage: drag PATH DX DY [SECONDS]");
                Drag(words[1], static_cast<float>(ParseNumber(words[2], "DX")),
                     static_cast<float>(ParseNumber(words[3], "DY")),
                     words.size() == 5 ? ParseNumber(words[4], "seconds") : kDefaultDrag);
            } else if (cmd == "hold") {
                if (words.size() != 3) throw ScriptError("usage: hold PATH SECONDS");
                Hold(words[1], ParseNumber(words[2], "seconds"));
            } else if (cmd == "press") {
                Press(words);
            } else if (cmd == "move") {
                MovePointer(words);
            } else if (cmd == "release") {
                Release(words);
            } else if (cmd == "window") {
                Window(words);
            } else if (cmd == "key") {
                if (words.size() != 2 || words[1] != "back") throw ScriptError("usage: key back");
                runtime_.Input().BackKey();
                Frame();
            } else if (cmd == "expect") {
                std::string detail;
                // Tested once against the present state, with no frame run; use wait-until for
                // something that takes time.
                if (!Evaluate(rest, &detail)) throw ScriptError("expectation failed: " + detail);
            } else if (cmd == "screenshot") {
                DrawOptions options;
                if (words.size() == 3 && words[2] == "no-text") {
                    options.texts = false;
                } else if (words.size() == 4 && words[2] == "only") {
                    options.only = resolver_.ResolveNode(words[3]);
                    // Fails the line before the host is asked for a picture.
                    if (!options.only) throw ScriptError(words[3] + " names no node");
                } else if (words.size() != 2) {
                    throw ScriptError("usage: screenshot FILE [no-text | only PATH]");
                }
                host_.screenshot(Unquoted(words[1]), options);
            } else if (cmd == "describe") {
                if (words.size() != 2) throw ScriptError("usage: describe FILE");
                if (!host_.describe) throw ScriptError("this host cannot describe its frames");
                host_.describe(Unquoted(words[1]));
            } else if (cmd == "quit") {
                // Leaves ok true, so a script that ends itself counts as passed.
                result.quit = true;
                return result;
            } else {
                throw ScriptError("unknown command '" + cmd + "'");
            }
        } catch (const std::exception& e) {
            // The handler takes any std::exception, so errors thrown out of a frame or a host
            // callback fail the line just as script errors do.
            result.ok = false;
            result.line = lineNo;
            result.text = Trim(raw);
            result.message = e.what();
            return result;
        }
        // An application that quits during a command ends the script without failure: a wait 5 cut
        // short returns with quit set and the remaining lines are skipped. Only wait-until treats
        // it as an error, because its condition was never met.
        if (runtime_.QuitRequested()) {
            result.quit = true;
            return result;
        }
    }
    return result;
}

}  // namespace sc
