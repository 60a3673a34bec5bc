// SPDX-License-Identifier: Apache-2.0
#pragma once
// Clock: the one source of application time. Each frame Tick() advances it by the frame's delta:
// exactly 1/60 s with the virtual source (headless runs and tests), the measured wall-clock delta
// with the real one. App time is scaled by timeScale; unscaled time is not.

#include <cstdint>

namespace sc {

enum class TimeSource { Virtual, Real };

class Clock {
public:
    static constexpr double kVirtualFrame = 1.0 / 60.0;
    // The longest frame delta counted: a stalled frame does not make time jump further.
    static constexpr double kMaxDelta = 0.1;

    explicit Clock(TimeSource source = TimeSource::Virtual) : source_(source) {}

    // Starts a new frame. With the real source, `measuredDelta` is the wall time since the last
    // frame; the virtual source ignores it.
    void Tick(double measuredDelta = 0);

    TimeSource Source() const { return source_; }
    double Time() const { return time_; }  // scaled seconds since start
    double UnscaledTime() const { return unscaledTime_; }
    float DeltaTime() const { return static_cast<float>(delta_); }
    double DeltaTimeExact() const { return delta_; }
    float UnscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    uint64_t FrameCount() const { return frameCount_; }

    float timeScale = 1.0f;

private:
    TimeSource source_;
    double time_ = 0;
    double unscaledTime_ = 0;
    double delta_ = 0;
    double unscaledDelta_ = 0;
    uint64_t frameCount_ = 0;
};

// Fixed step: the accumulated scaled time is consumed in steps of `step` seconds.
class FixedStepper {
public:
    explicit FixedStepper(double step) : step_(step) {}
    // Adds a frame's delta and returns how many fixed steps run this frame (at most kMaxSteps).
    int Accumulate(double delta);
    double Step() const { return step_; }
    void SetStep(double step) { step_ = step > 0 ? step : step_; }
    static constexpr int kMaxSteps = 8;

private:
    double step_;
    double accumulator_ = 0;
};

}  // namespace sc
