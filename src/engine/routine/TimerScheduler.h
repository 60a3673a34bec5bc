// SPDX-License-Identifier: Apache-2.0
#pragma once
// TimerScheduler: timed calls on the main thread, one-shot (`After`) or repeating (`Repeat`), on
// scaled app time.
//
// Advance() runs in the frame loop once per frame, after the routines and the tweens. A call is due
// when clock.Time() >= its next time; a repeating call's next time then moves on by exactly one
// period from the time it was due, not from the frame it ran in, so it does not drift. When several
// periods have passed within one frame (a long frame, a large time scale) the call runs once per
// period, at most kMaxCatchUp times, and then skips to its next time still ahead. A call scheduled
// with no delay runs at the next Advance. A period of zero or less repeats once per frame.
//
// A call may schedule and cancel calls, itself included, while it runs. A call scheduled during
// Advance first runs at the next Advance. A call with an owner is cancelled once the owner's
// Lifetime has ended. An exception thrown by a call is logged with its type and what(); a
// repeating call stays scheduled.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sc {

class Clock;
class Lifetime;

using TimerId = std::uint64_t;
// Never the id of a timed call.
inline constexpr TimerId kNoTimer = 0;

class TimerScheduler {
public:
    static constexpr int kMaxCatchUp = 5;

    explicit TimerScheduler(const Clock& clock);
    ~TimerScheduler();
    TimerScheduler(const TimerScheduler&) = delete;
    TimerScheduler& operator=(const TimerScheduler&) = delete;

    // Calls `fn` first `firstDelay` seconds from now, then every `period` seconds.
    TimerId Repeat(double firstDelay, double period, std::function<void()> fn,
                   const Lifetime* owner = nullptr);
    // Calls `fn` once, `delay` seconds from now.
    TimerId After(double delay, std::function<void()> fn, const Lifetime* owner = nullptr);

    // False if the call was not scheduled (already cancelled, or a one-shot that has run).
    bool Cancel(TimerId id);
    // Cancels every call scheduled with `owner` (null: those scheduled without one).
    int CancelAll(const Lifetime* owner);

    // Runs the calls that are due; once per frame.
    void Advance();

    bool IsScheduled(TimerId id) const;
    // Calls still scheduled.
    std::size_t Count() const;

private:
    struct Timer;

    TimerId Add(double delay, double period, bool repeat, std::function<void()> fn,
                const Lifetime* owner);
    Timer* Find(TimerId id) const;
    bool Scheduled(const Timer& timer) const;
    void RunDue(Timer& timer, double now);
    void Call(Timer& timer);
    void Discard(Timer& timer);

    const Clock& clock_;
    // In scheduling order, so ids ascend.
    std::vector<std::unique_ptr<Timer>> timers_;
    TimerId nextId_ = 1;
    bool advancing_ = false;
};

}  // namespace sc
