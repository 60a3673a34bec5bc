// SPDX-License-Identifier: Apache-2.0
#pragma once
// IsDue: whether a wait that ends at `dueTime` is over at app time `now`. App time is a sum of
// frame deltas, so 30 virtual frames of 1/60 s may land a hair below 0.5; the tolerance keeps such
// waits from slipping one frame late.

namespace sc {

inline constexpr double kDueTolerance = 1e-9;

inline bool IsDue(double now, double dueTime) {
    return now + kDueTolerance >= dueTime;
}

}  // namespace sc
