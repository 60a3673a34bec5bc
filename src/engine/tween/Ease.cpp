// SPDX-License-Identifier: Apache-2.0
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sc {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas that meet at 1: the first reaches 7.5625 / 2.75² = 1 at t = 1/2.75. Each later
// one subtracts its centre from t and adds its lowest value, so the second dips to 0.75 and is
// back at 0.25 + 0.75 = 1 at its edges.
float OutBounce(float t) {
    constexpr float kN = 7.5625f;
    constexpr float kD = 2.75f;
    if (t < 1 / kD) return kN * t * t;
    if (t < 2 / kD) {
        t -= 1.5f / kD;
        return kN * t * t + 0.75f;
    }
    if (t < 2.5f / kD) {
        t -= 2.25f / kD;
        return kN * t * t + 0.9375f;
    }
    t -= 2.625f / kD;
    return kN * t * t + 0.984375f;
}

float OutElastic(float t) {
    constexpr float kPeriod = 0.3f;
    // The end checks make both ends exact: at t = 1 the formula alone gives 2^-10 * 0.5 + 1, about
    // 1.0005.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::pow(2.0f, -10 * t) * std::sin((t - kPeriod / 4) * (2 * kPi) / kPeriod) + 1;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return t >= 1 ? 1 : std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return t >= 1 ? 1 : (1 - std::cos(kPi * t)) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutElastic:
            return OutElastic(t);
        case Ease::OutBounce:
            return t >= 1 ? 1 : OutBounce(t);
        // Full flashes at the zeros of the cosine; in between it falls back to t, so the swings
        // shrink as the tween nears its end.
        case Ease::Flash:
            // With four flashes, t = 0.125 puts the cosine at zero and gives 1, while t = 0.25
            // puts it at -1 and gives 0.25.
            return 1 - (1 - t) * std::abs(std::cos(kPi * kFlashCount * t));
        case Ease::Default:
            return Evaluate(kDefaultEase, t);
    }
    return t;
}

}  // namespace sc
