// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/time/FramePacer.h"

namespace sc {
namespace {

TEST(FramePacer, FramesAreDueOnePeriodApartAndALateLoopDoesNotCatchUp) {
    FramePacer pacer;
    pacer.SetTargetFrameRate(60);
    EXPECT_LE(pacer.SecondsUntilDue(100.0), 0.0);  // the first frame is due at once
    pacer.FrameStarted(100.0);
    EXPECT_NEAR(pacer.SecondsUntilDue(100.0), 1.0 / 60, 1e-9);
    EXPECT_NEAR(pacer.SecondsUntilDue(100.010), 1.0 / 60 - 0.010, 1e-9);

    // Starting 2 ms late keeps the schedule: the next wait is 2 ms shorter.
    pacer.FrameStarted(100.0 + 1.0 / 60 + 0.002);
    EXPECT_NEAR(pacer.SecondsUntilDue(100.0 + 1.0 / 60 + 0.002), 1.0 / 60 - 0.002, 1e-9);

    // A stall of half a second: the schedule starts again from the late frame, no burst.
    pacer.FrameStarted(101.0);
    EXPECT_NEAR(pacer.SecondsUntilDue(101.0), 1.0 / 60, 1e-9);
}

TEST(FramePacer, TheTargetRateSetsThePeriodAndNoRateMeansTheDefault) {
    FramePacer pacer;
    for (const auto& [fps, period] : {std::pair{30, 1.0 / 30}, std::pair{60, 1.0 / 60},
                                      std::pair{0, 1.0 / FramePacer::kDefaultFrameRate},
                                      std::pair{-1, 1.0 / FramePacer::kDefaultFrameRate}}) {
        pacer.SetTargetFrameRate(fps);
        EXPECT_DOUBLE_EQ(pacer.Period(), period) << fps;
    }
    pacer.SetTargetFrameRate(30);
    pacer.FrameStarted(5.0);
    EXPECT_NEAR(pacer.SecondsUntilDue(5.0), 1.0 / 30, 1e-9);
}

}  // namespace
}  // namespace sc
