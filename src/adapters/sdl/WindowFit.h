// SPDX-License-Identifier: Apache-2.0
#pragma once
// WindowFit: the size and place of a new window on a display, worked out from the display's usable
// area (the screen less its panels) and the window manager's frame around the window. Plain
// arithmetic, apart from SDL so that it can be tested.

#include "base/Types.h"

namespace sc {

enum class WindowFit {
    Exact,    // the size asked for (--window), wherever it falls
    Largest,  // the largest size of the asked size's shape whose frame fits the usable area
    AtMost,   // the size asked for (the size last used), shrunk in its shape when it does not fit
};

// The frame a window manager draws around a window, in screen units.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The window's inner rectangle (x, y from the usable area's top-left as the display counts, w, h)
// for `want` (w, h) in `usable`: centred, the frame inside the usable area whenever the fit allows.
RectI PlaceWindow(int wantWidth, int wantHeight, WindowFit fit, const RectI& usable,
                  const WindowFrame& frame);

}  // namespace sc
