// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace sc {

RectI PlaceWindow(int wantWidth, int wantHeight, WindowFit fit, const RectI& usable,
                  const WindowFrame& frame) {
    const int roomWidth = std::max(1, usable.w - frame.left - frame.right);
    const int roomHeight = std::max(1, usable.h - frame.top - frame.bottom);
    int width = std::max(1, wantWidth), height = std::max(1, wantHeight);
    const double scale = std::min(double(roomWidth) / width, double(roomHeight) / height);
    if (fit == WindowFit::Largest || (fit == WindowFit::AtMost && scale < 1.0)) {
        // Rounded down, so that the window never exceeds the room; at least one unit each way.
        width = std::max(1, static_cast<int>(std::floor(width * scale + 1e-9)));
        height = std::max(1, static_cast<int>(std::floor(height * scale + 1e-9)));
    }
    // The frame's outer edge centred in the usable area (from its left or top edge when the
    // window is larger than the room, which only an exact size can be).
    const int x = usable.x + frame.left + std::max(0, (roomWidth - width) / 2);
    const int y = usable.y + frame.top + std::max(0, (roomHeight - height) / 2);
    return {x, y, width, height};
}

}  // namespace sc
