// SPDX-License-Identifier: Apache-2.0
#pragma once
// One gesture of a random-gesture run, as a line of text that a regression case can keep and
// replay:
//
//   wait 12                 12 frames without input
//   tap 960 540 2           press at (960, 540), hold 2 frames, release
//   drag 700 500 0 -300 9 4 press at (700, 500), move by (0, -300) over 9 frames, hold 4, release
//   back                    the back key
//
// Positions are screen pixels, y up, of the 1920x1080 headless window.

#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"

namespace sc::test {

struct Gesture {
    enum class Kind { Wait, Tap, Drag, Back };
    Kind kind = Kind::Wait;
    Vec2 at;         // where the finger presses
    Vec2 by;         // a drag's whole movement
    int frames = 1;  // wait: frames; tap: frames held; drag: frames of movement
    int hold = 0;    // drag: frames held still before the release

    std::string Text() const;
};

// Parses gesture lines; blank lines and "#" comments are skipped. Throws std::invalid_argument
// naming a line it cannot read.
std::vector<Gesture> ParseGestures(std::string_view text);
std::string GestureListText(const std::vector<Gesture>& gestures);

}  // namespace sc::test
