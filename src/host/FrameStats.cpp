// SPDX-License-Identifier: Apache-2.0
#include "host/FrameStats.h"

#include <spdlog/fmt/fmt.h>

#include <ctime>

namespace sc {

// Counts frames and, once at least a second of wall time has passed, turns the counts into one
// line and starts the next period. The CPU clock is read just at the first frame and at period
// ends, so frames in between stay cheap.
FrameStats::FrameStats(std::function<double()> cpuSeconds)
    : cpuSeconds_(cpuSeconds ? std::move(cpuSeconds) : &FrameStats::ProcessCpuSeconds) {}

double FrameStats::ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string FrameStats::Frame(double now, bool drawn) {
    if (!started_) {
        started_ = true;
        periodStart_ = now;
        cpuAtStart_ = cpuSeconds_();
    }
    ++frames_;
    drawn_ += drawn ? 1 : 0;
    const double wall = now - periodStart_;
    if (wall < 1.0) return {};
    const double cpu = cpuSeconds_();
    const double used = cpu - cpuAtStart_;
    // 0.0091 s of CPU over 1.0 s gives 9.1 ms and 0.9%.
    std::string line =
        fmt::format("Stats: {} frames, {} drawn, {} skipped, CPU {:.1f} ms ({:.1f}% of a core)",
                    frames_, drawn_, frames_ - drawn_, used * 1000.0, used / wall * 100.0);
    periodStart_ = now;
    cpuAtStart_ = cpu;
    frames_ = 0;
    drawn_ = 0;
    return line;
}

}  // namespace sc
