// SPDX-License-Identifier: Apache-2.0
#include "engine/time/Clock.h"

#include <algorithm>

namespace sc {

void Clock::Tick(double measuredDelta) {
    double raw =
        source_ == TimeSource::Virtual ? kVirtualFrame : std::clamp(measuredDelta, 0.0, kMaxDelta);
    unscaledDelta_ = raw;
    delta_ = raw * timeScale;
    unscaledTime_ += unscaledDelta_;
    time_ += delta_;
    ++frameCount_;
}

int FixedStepper::Accumulate(double delta) {
    accumulator_ += delta;
    // A tiny epsilon keeps 1/60 frames with a 1/60 step from losing a step to rounding.
    const double eps = 1e-9;
    int steps = static_cast<int>((accumulator_ + eps) / step_);
    if (steps > kMaxSteps) {
        steps = kMaxSteps;
        accumulator_ = 0;  // drop the backlog instead of spiralling
    } else {
        accumulator_ -= steps * step_;
        if (accumulator_ < 0) accumulator_ = 0;
    }
    return steps;
}

}  // namespace sc
