// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/FrameStats.h"

namespace sc {
namespace {

TEST(FrameStats, OneLinePerSecondWithFramesDrawnSkippedAndCpu) {
    double cpu = 10.0;
    FrameStats stats([&] { return cpu; });
    // 60 frames in the second, 3 of them drawn; 25 ms of CPU time.
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(stats.Frame(50.0 + i / 60.0, i % 20 == 0), "");
        cpu += 0.025 / 60;
    }
    double now = 51.0;
    const std::string line = stats.Frame(now, false);
    EXPECT_EQ(line, "Stats: 61 frames, 3 drawn, 58 skipped, CPU 25.0 ms (2.5% of a core)");
    // The next second counts from there.
    now += 1.0;
    cpu += 0.5;
    EXPECT_THAT(stats.Frame(now, true),
                ::testing::StartsWith("Stats: 1 frames, 1 drawn, 0 skipped, CPU 500.0 ms (50.0%"));
}

TEST(FrameStats, ProcessCpuTimeMovesOn) {
    const double before = FrameStats::ProcessCpuSeconds();
    volatile double x = 0;
    for (int i = 0; i < 2000000; ++i) x = x + i;
    EXPECT_GT(FrameStats::ProcessCpuSeconds(), before);
}

}  // namespace
}  // namespace sc
