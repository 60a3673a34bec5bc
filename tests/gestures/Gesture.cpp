// SPDX-License-Identifier: Apache-2.0
#include "gestures/Gesture.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace sc::test {

namespace {

// Turns gestures into lines of text and back, so that a failed run can be kept and replayed. Text
// writes the kind's word and then its values, and ParseGestures reads the same words and values in
// the same order, so the two must change together. GestureListText joins such lines for a whole
// list. Positions and movements are rounded to whole pixels on the way out: 700.6 becomes "701".
std::string Number(float v) {
    std::ostringstream out;
    out << std::lround(v);
    return out.str();
}

}  // namespace

std::string Gesture::Text() const {
    switch (kind) {
        case Kind::Wait:
            return "wait " + std::to_string(frames);
        case Kind::Tap:
            return "tap " + Number(at.x) + " " + Number(at.y) + " " + std::to_string(frames);
        case Kind::Drag:
            return "drag " + Number(at.x) + " " + Number(at.y) + " " + Number(by.x) + " " +
                   Number(by.y) + " " + std::to_string(frames) + " " + std::to_string(hold);
        case Kind::Back:
            return "back";
        case Kind::Press:
            return "press " + std::to_string(pointer) + " " + Number(at.x) + " " + Number(at.y) +
                   " " + std::to_string(frames);
        case Kind::Pair:
            return "pair " + Number(at.x) + " " + Number(at.y) + " " + Number(by.x) + " " +
                   Number(by.y) + " " + std::to_string(frames) + " " + Number(at2.x) + " " +
                   Number(at2.y) + " " + std::to_string(start) + " " + std::to_string(hold);
        case Kind::Window:
            return "window " + change;
    }
    return "";
}

// Reads one gesture per line into a fresh Gesture, so values that a kind does not name keep their
// defaults. Words left over after the last expected value are ignored.
std::vector<Gesture> ParseGestures(std::string_view text) {
    std::vector<Gesture> out;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // Cutting at the "#" comes first, so a line with only a comment counts as blank, and the
        // exception quotes the line without its comment.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        Gesture g;
        bool ok = true;
        if (word == "wait") {
            g.kind = Gesture::Kind::Wait;
            ok = static_cast<bool>(words >> g.frames);
        } else if (word == "tap") {
            g.kind = Gesture::Kind::Tap;
            ok = static_cast<bool>(words >> g.at.x >> g.at.y >> g.frames);
        } else if (word == "drag") {
            g.kind = Gesture::Kind::Drag;
            ok = static_cast<bool>(words >> g.at.x >> g.at.y >> g.by.x >> g.by.y >> g.frames >>
                                   g.hold);
        } else if (word == "back") {
            g.kind = Gesture::Kind::Back;
        } else if (word == "press") {
            g.kind = Gesture::Kind::Press;
            ok = static_cast<bool>(words >> g.pointer >> g.at.x >> g.at.y >> g.frames);
        } else if (word == "pair") {
            g.kind = Gesture::Kind::Pair;
            ok = static_cast<bool>(words >> g.at.x >> g.at.y >> g.by.x >> g.by.y >> g.frames >>
                                   g.at2.x >> g.at2.y >> g.start >> g.hold);
        } else if (word == "window") {
            g.kind = Gesture::Kind::Window;
            // Any word is accepted here; GestureRun::Perform looks the name up when the gesture is
            // played.
            ok = static_cast<bool>(words >> g.change);
        } else {
            ok = false;
        }
        if (!ok) throw std::invalid_argument("cannot read gesture line '" + line + "'");
        out.push_back(g);
    }
    return out;
}

std::string GestureListText(const std::vector<Gesture>& gestures) {
    std::string out;
    // Each gesture ends with a newline, the form ParseGestures splits on; an empty list gives an
    // empty string.
    for (const Gesture& g : gestures) out += g.Text() + "\n";
    return out;
}

}  // namespace sc::test
