// SPDX-License-Identifier: Apache-2.0
#pragma once
// FramePacer: when the next frame of a window's loop is due at the target frame rate. Frames are
// due one period apart from the first one, so the rate holds on average even when the wait for a
// frame overshoots a little; a loop that falls more than one period behind (a long frame, a
// stall) starts counting again from its late frame instead of running a burst of frames to catch
// up. Times are seconds on any steady clock.

namespace sc {

class FramePacer {
public:
    // The rate used when none (or a rate of 0 or less) is set: a frame loop is never unbounded.
    static constexpr int kDefaultFrameRate = 60;

    void SetTargetFrameRate(int fps) { period_ = 1.0 / (fps > 0 ? fps : kDefaultFrameRate); }
    double Period() const { return period_; }

    // Seconds from `now` until the next frame is due; zero or less when it is due.
    double SecondsUntilDue(double now) const { return started_ ? due_ - now : 0.0; }
    // A frame starts at `now`; the next one is due a period after this one was.
    void FrameStarted(double now);

private:
    double period_ = 1.0 / kDefaultFrameRate;
    double due_ = 0;
    bool started_ = false;
};

}  // namespace sc
