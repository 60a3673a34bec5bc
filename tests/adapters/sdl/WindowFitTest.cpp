// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "adapters/sdl/WindowFit.h"

namespace sc {
namespace {

// Runs PlaceWindow over a table of screens, window frames and fit modes and compares the resulting
// rectangle exactly, rounding included. Largest grows or shrinks the asked size to fill what the
// frame leaves of the usable area, AtMost shrinks it where needed, and Exact keeps it even when it
// runs off the screen.
TEST(WindowFit, TheFrameFitsTheUsableAreaAndTheShapeIsKept) {
    struct Case {
        const char* name;
        int width, height;
        WindowFit fit;
        RectI usable;
        WindowFrame frame;
        // The window's own area, without its frame: the frame's left and top are already added to
        // x and y.
        RectI expected;
    };
    const WindowFrame titleBar{.top = 24, .left = 1, .bottom = 1, .right = 1};
    // In the first case the frame leaves 1364 x 743. Height is the limit: 743 * 16 / 9 gives 1320,
    // rounded down. The 44 spare columns are halved, so x is 1 + 22 = 23, and y is 24.
    const Case cases[] = {
        {"a laptop: the largest 16:9 window under the title bar",
         1920,
         1080,
         WindowFit::Largest,
         {0, 0, 1366, 768},
         titleBar,
         {23, 24, 1320, 743}},
        {"no window manager: no frame",
         1920,
         1080,
         WindowFit::Largest,
         {0, 0, 1366, 768},
         {},
         {0, 0, 1365, 768}},
        {"a large screen: the window grows",
         1920,
         1080,
         WindowFit::Largest,
         {0, 0, 3840, 2160},
         {},
         {0, 0, 3840, 2160}},
        {"the second screen, to the right of the first",
         1920,
         1080,
         WindowFit::Largest,
         {1920, 0, 1280, 1024},
         {.top = 30, .left = 4, .bottom = 4, .right = 4},
         {1924, 167, 1272, 715}},
        {"the size last used, which fits, centred",
         1000,
         700,
         WindowFit::AtMost,
         {0, 0, 1366, 768},
         titleBar,
         {183, 45, 1000, 700}},
        {"the size last used on a bigger screen, shrunk in its shape, below a top panel",
         2560,
         1440,
         WindowFit::AtMost,
         {0, 32, 1366, 736},
         titleBar,
         {51, 56, 1264, 711}},
        {"a size given with --window stays, from the corner",
         1920,
         1080,
         WindowFit::Exact,
         {0, 0, 1366, 768},
         titleBar,
         {1, 24, 1920, 1080}},
        {"a frame larger than the screen still leaves a window",
         16,
         9,
         WindowFit::Largest,
         {0, 0, 20, 20},
         {.top = 40, .left = 30, .bottom = 0, .right = 0},
         {30, 40, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceWindow(c.width, c.height, c.fit, c.usable, c.frame), c.expected);
    }
}

}  // namespace
}  // namespace sc
