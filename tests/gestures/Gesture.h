// SPDX-License-Identifier: Apache-2.0
#pragma once
// One gesture of a random-gesture run, as a line of text that a regression case can keep and
// replay:
//
//   wait 12                 12 frames without input
//   tap 960 540 2           press at (960, 540), hold 2 frames, release
//   drag 700 500 0 -300 9 4 press at (700, 500), move by (0, -300) over 9 frames, hold 4, release
//   back                    the back key
//   press 1 960 540 6       press pointer 1 at (960, 540) and hold 6 frames; its release is lost
//                           (the pointer's next press ends that gesture)
//   pair 960 645 0 -300 20 120 980 5 3
//                           finger 1 drags from (960, 645) by (0, -300) over 20 frames; finger 2
//                           presses (120, 980) at the 5th of them and releases 3 frames later
//   window minimise         the window event(s) of a change: lose-focus, focus, minimise,
//                           restore, hide, show
//
// Positions are screen pixels, y up, of the 1920x1080 headless window. Taps and drags are
// pointer 0.

#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"

namespace sc::test {

struct Gesture {
    enum class Kind { Wait, Tap, Drag, Back, Press, Pair, Window };
    Kind kind = Kind::Wait;
    Vec2 at;             // where the finger presses
    Vec2 by;             // a drag's whole movement
    int frames = 1;      // wait: frames; tap, press: frames held; drag, pair: frames of movement
    int hold = 0;        // drag: frames held still before the release; pair: the second finger's
    int pointer = 0;     // press: the pointer
    Vec2 at2;            // pair: where the second finger presses
    int start = 1;       // pair: the frame of the drag at which it presses
    std::string change;  // window: lose-focus, focus, minimise, restore, hide or show

    std::string Text() const;
};

// Parses gesture lines; blank lines and "#" comments are skipped. Throws std::invalid_argument
// naming a line it cannot read.
std::vector<Gesture> ParseGestures(std::string_view text);
std::string GestureListText(const std::vector<Gesture>& gestures);

}  // namespace sc::test
