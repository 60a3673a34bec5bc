// SPDX-License-Identifier: Apache-2.0
#pragma once
// Easing curves: map a tween's linear progress (0 to 1) to the fraction of the way from its start
// value to its end value. Every curve starts at exactly 0 and ends at exactly 1; out-elastic and
// out-bounce leave the 0..1 band in between.

namespace sc {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    OutElastic,
    OutBounce,
    Flash,    // kFlashCount quick flashes to the end value over a rising baseline, fading out
    Default,  // kDefaultEase
};

// The easing of every tween that names none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Number of flashes of Ease::Flash.
inline constexpr int kFlashCount = 4;

// The eased progress at `t` (clamped to 0..1).
float Evaluate(Ease ease, float t);

}  // namespace sc
