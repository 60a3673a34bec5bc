// SPDX-License-Identifier: Apache-2.0
#pragma once
// FrameStats: what the frame loop did in each second (`--stats`): the frames it ran, how many of
// them were drawn and how many skipped because nothing on screen changed, and the CPU time the
// whole process used (every thread) in that second, as one log line:
//   Stats: 60 frames, 2 drawn, 58 skipped, CPU 9.1 ms (0.9% of a core)

#include <cstdint>
#include <functional>
#include <string>

namespace sc {

class FrameStats {
public:
    // `cpuSeconds` reads the process's CPU time so far; by default the system's clock for it.
    explicit FrameStats(std::function<double()> cpuSeconds = nullptr);

    // After each frame, with the wall time in seconds (any steady clock) and whether the frame was
    // drawn. Returns the line for the second that ended, or "" within one.
    std::string Frame(double now, bool drawn);

    static double ProcessCpuSeconds();

private:
    std::function<double()> cpuSeconds_;
    bool started_ = false;
    double periodStart_ = 0;
    double cpuAtStart_ = 0;
    uint64_t frames_ = 0;
    uint64_t drawn_ = 0;
};

}  // namespace sc
