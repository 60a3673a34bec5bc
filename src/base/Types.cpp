// SPDX-License-Identifier: Apache-2.0
#include "base/Types.h"

#include <algorithm>

namespace sc {

Color ColorFromHSV(float h, float s, float v, float a) {
    // Hue wraps: 1.25 and -0.75 both become 0.25. With s and v at 1 that gives sector 1, f 0.5 and
    // the colour (0.5, 1, 0).
    h = h - std::floor(h);
    const float scaled = h * 6.0f;
    // A tiny negative hue can round up to exactly 1, making scaled 6; the remainder brings it back
    // to sector 0.
    const int sector = static_cast<int>(scaled) % 6;
    const float f = scaled - std::floor(scaled);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

void ColorToHSV(Color c, float& h, float& s, float& v) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    // Greys have no hue; returning 0 also avoids dividing by zero below.
    if (d <= 0) {
        h = 0;
        return;
    }
    if (mx == c.r) {
        // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives 5.5, then about 0.917.
        h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
    } else if (mx == c.g) {
        h = (c.b - c.r) / d + 2.0f;
    } else {
        h = (c.r - c.g) / d + 4.0f;
    }
    h /= 6.0f;
}

}  // namespace sc
