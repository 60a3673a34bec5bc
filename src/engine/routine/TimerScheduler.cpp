// SPDX-License-Identifier: Apache-2.0
#include "engine/routine/TimerScheduler.h"

#include <algorithm>
#include <cmath>

#include "base/Lifetime.h"
#include "base/Log.h"
#include "engine/routine/DueTime.h"
#include "engine/routine/ExceptionText.h"
#include "engine/time/Clock.h"

namespace sc {

struct TimerScheduler::Timer {
    TimerId id = kNoTimer;
    double next = 0;
    double period = 0;
    bool repeat = false;
    std::function<void()> fn;
    const Lifetime* owner = nullptr;  // compared only, never dereferenced
    std::weak_ptr<const void> ownerToken;
    bool hasOwner = false;
    bool running = false;  // fn is on the call stack
    bool ended = false;
};

TimerScheduler::TimerScheduler(const Clock& clock) : clock_(clock) {}

TimerScheduler::~TimerScheduler() {
    // Destroying a call's captures may schedule new calls; those are destroyed in the next round.
    while (!timers_.empty()) {
        std::vector<std::unique_ptr<Timer>> doomed = std::move(timers_);
        timers_.clear();
        doomed.clear();
    }
}

TimerId TimerScheduler::Repeat(double firstDelay, double period, std::function<void()> fn,
                               const Lifetime* owner) {
    return Add(firstDelay, period, true, std::move(fn), owner);
}

TimerId TimerScheduler::After(double delay, std::function<void()> fn, const Lifetime* owner) {
    return Add(delay, 0, false, std::move(fn), owner);
}

TimerId TimerScheduler::Add(double delay, double period, bool repeat, std::function<void()> fn,
                            const Lifetime* owner) {
    if (!fn) return kNoTimer;
    auto timer = std::make_unique<Timer>();
    timer->id = nextId_++;
    timer->next = clock_.Time() + std::max(delay, 0.0);
    timer->period = period;
    timer->repeat = repeat;
    timer->fn = std::move(fn);
    timer->owner = owner;
    if (owner) {
        timer->ownerToken = owner->LifeToken();
        timer->hasOwner = true;
    }
    TimerId id = timer->id;
    timers_.push_back(std::move(timer));
    return id;
}

bool TimerScheduler::Cancel(TimerId id) {
    Timer* t = Find(id);
    if (!t || t->ended) return false;
    const bool wasScheduled = Scheduled(*t);
    t->ended = true;
    if (!t->running) Discard(*t);
    return wasScheduled;
}

int TimerScheduler::CancelAll(const Lifetime* owner) {
    int cancelled = 0;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        Timer& t = *timers_[i];
        if (t.ended || t.owner != owner) continue;
        if (Scheduled(t)) ++cancelled;
        t.ended = true;
        if (!t.running) Discard(t);
    }
    return cancelled;
}

void TimerScheduler::Advance() {
    if (advancing_) return;  // a call cannot run a pass of its own
    advancing_ = true;
    const double now = clock_.Time();
    // Calls scheduled during this pass are appended past `count` and wait for the next one.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Timer& t = *timers_[i];
        if (t.ended) continue;
        RunDue(t, now);
        if (!Scheduled(t)) Discard(t);
    }
    advancing_ = false;
    std::erase_if(timers_, [](const auto& t) { return t->ended && !t->running; });
}

bool TimerScheduler::IsScheduled(TimerId id) const {
    const Timer* t = Find(id);
    return t && Scheduled(*t);
}

std::size_t TimerScheduler::Count() const {
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(),
                                                  [this](const auto& t) { return Scheduled(*t); }));
}

TimerScheduler::Timer* TimerScheduler::Find(TimerId id) const {
    auto it = std::lower_bound(timers_.begin(), timers_.end(), id,
                               [](const auto& t, TimerId value) { return t->id < value; });
    return it != timers_.end() && (*it)->id == id ? it->get() : nullptr;
}

bool TimerScheduler::Scheduled(const Timer& timer) const {
    return !timer.ended && !(timer.hasOwner && timer.ownerToken.expired());
}

void TimerScheduler::RunDue(Timer& t, double now) {
    for (int runs = 0; Scheduled(t) && IsDue(now, t.next); ++runs) {
        if (!t.repeat) {
            t.ended = true;  // spent as it runs: cancelling it from inside finds nothing to cancel
            Call(t);
            return;
        }
        if (t.period <= 0) {
            t.next = now;
            Call(t);
            return;
        }
        if (runs == kMaxCatchUp) {
            // Too far behind: skip the missed calls but stay on the same grid of times.
            t.next += (std::floor((now - t.next) / t.period) + 1) * t.period;
            return;
        }
        t.next += t.period;
        Call(t);
    }
}

void TimerScheduler::Call(Timer& t) {
    t.running = true;
    try {
        t.fn();
    } catch (...) {
        log::Error("Timed call {} failed: {}", t.id, ExceptionText(std::current_exception()));
    }
    t.running = false;
}

void TimerScheduler::Discard(Timer& t) {
    t.ended = true;
    // Moved out first: the captures' destructors may call back into the scheduler.
    std::function<void()> spent = std::move(t.fn);
    t.fn = nullptr;
}

}  // namespace sc
