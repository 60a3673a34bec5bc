// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "base/Lifetime.h"
#include "base/Log.h"
#include "engine/routine/TimerScheduler.h"
#include "engine/time/Clock.h"

namespace sc {
namespace {

// One simulated frame is clock.Tick() then the timer phase. Frame 0 is before the first tick.
struct Frames {
    // Has to precede timers, which is constructed from it.
    Clock clock;
    TimerScheduler timers{clock};
    int frame = 0;

    void Run(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Tick();
            // Counted before the timers run, so a callback records the frame in which it is
            // called.
            ++frame;
            timers.Advance();
        }
    }
};

TEST(TimerSchedulerTest, CallsOnTheFramesItIsDue) {
    struct Case {
        const char* name;
        double delay;
        double period;  // < 0: a one-shot After
        // Call k falls on the first frame at or after delay + k × period, and not before frame 1.
        // With 1.3 s and 2 s that is frame 78 and then 198, which is past the 190 frames run. With
        // no delay the grid starts at 0, so the second call comes at frame 60, not 61.
        std::vector<int> expectedFrames;
    };
    const std::vector<Case> cases = {
        {"no delay, every second", 0, 1.0, {1, 60, 120, 180}},
        {"half a second, then every 2 s", 0.5, 2.0, {30, 150}},
        {"random-looking delay, then every 2 s", 1.3, 2.0, {78}},
        {"negative delay is no delay", -1, 1.0, {1, 60, 120, 180}},
        {"every frame when the period is zero", 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"once after a quarter second", 0.25, -1, {15}},
        {"once, at the next frame", 0, -1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        std::vector<int> calls;
        auto record = [&] {
            if (calls.size() < 10) calls.push_back(f.frame);
        };
        TimerId id = c.period < 0 ? f.timers.After(c.delay, record)
                                  : f.timers.Repeat(c.delay, c.period, record);
        EXPECT_TRUE(f.timers.IsScheduled(id));
        // A list of ten stands for a call in every frame, so ten frames fill it; for the other
        // cases 190 frames are enough to show any call that is not expected.
        f.Run(c.expectedFrames.size() < 10 ? 190 : 10);
        std::vector<int> expected = c.expectedFrames;
        EXPECT_EQ(calls, expected);
        // A one-shot timer is gone after its call, while a repeating one stays scheduled.
        EXPECT_EQ(f.timers.IsScheduled(id), c.period >= 0);
    }
}

TEST(TimerSchedulerTest, RepeatDoesNotDriftOverManyPeriods) {
    // 0.21 s is 12.6 frames: each call must land on the first frame at or after k × 0.21 s,
    // which a timer re-armed from the frame it ran in would miss after a few periods.
    Frames f;
    std::vector<int> calls;
    f.timers.Repeat(0, 0.21, [&] { calls.push_back(f.frame); });
    f.Run(12600);
    // The call at frame 1, plus calls 1 to 1000; the last is due at 1000 × 12.6 = 12600, the final
    // frame.
    ASSERT_EQ(calls.size(), 1001u);
    for (int k = 1; k <= 1000; ++k) {
        // This is 12.6 × k rounded up, in whole numbers: k = 1 gives 67 / 5 = 13, and k = 5 gives
        // 319 / 5 = 63. Every fifth call falls exactly on a frame, where a small rounding error
        // could make it one frame late.
        ASSERT_EQ(calls[k], (63 * k + 4) / 5) << "call " << k;
    }
}

TEST(TimerSchedulerTest, LongFrameRunsEachElapsedPeriodUpToTheCap) {
    // With this time source the test passes the frame's length to Tick, here 0.1 s.
    Clock clock(TimeSource::Real);
    TimerScheduler timers(clock);
    int fast = 0;
    int tooFast = 0;
    timers.Repeat(0.02, 0.02, [&] { ++fast; });
    timers.Repeat(0.001, 0.001, [&] { ++tooFast; });
    clock.Tick(0.1);
    timers.Advance();
    // Due at 0.02, 0.04, 0.06, 0.08 and 0.1 s, all within one Advance.
    EXPECT_EQ(fast, 5);
    EXPECT_EQ(tooFast, TimerScheduler::kMaxCatchUp);
    // The skipped calls stay skipped, and the grid is kept: 0.1 s later there are 100 more due.
    clock.Tick(0.1);
    timers.Advance();
    EXPECT_EQ(fast, 10);
    EXPECT_EQ(tooFast, 2 * TimerScheduler::kMaxCatchUp);
}

TEST(TimerSchedulerTest, CancelFromOutsideAndFromInsideACall) {
    Frames f;
    std::vector<int> own;
    std::vector<int> victim;
    std::vector<int> outside;
    TimerId ownId = kNoTimer;
    TimerId victimId = kNoTimer;
    // The ids are captured by reference because they are assigned after Repeat returns, which is
    // before the first call.
    ownId = f.timers.Repeat(0, 0.1, [&] {
        own.push_back(f.frame);
        if (own.size() == 3) {
            // The callback is still running and uses its captures on the lines below, so
            // cancelling must not destroy it before it returns.
            EXPECT_TRUE(f.timers.Cancel(ownId));
            // Due in this same frame, later in the list: it must not run.
            EXPECT_TRUE(f.timers.Cancel(victimId));
        }
    });
    victimId = f.timers.Repeat(0, 0.1, [&] { victim.push_back(f.frame); });
    TimerId outsideId = f.timers.Repeat(0, 0.1, [&] { outside.push_back(f.frame); });
    f.Run(6);
    EXPECT_TRUE(f.timers.Cancel(outsideId));
    EXPECT_FALSE(f.timers.Cancel(outsideId));
    f.Run(60);
    // 0.1 s is six frames. The third call, at frame 12, cancels this timer and the victim, so the
    // victim's list ends at 6.
    EXPECT_EQ(own, (std::vector<int>{1, 6, 12}));
    EXPECT_EQ(victim, (std::vector<int>{1, 6}));
    EXPECT_EQ(outside, (std::vector<int>{1, 6}));
    EXPECT_EQ(f.timers.Count(), 0u);
}

TEST(TimerSchedulerTest, RestartFromInsideACallWaitsForTheNextAdvance) {
    // Cancel-and-restart, as a loading wave does; the new call's no-delay first run is one frame
    // on.
    Frames f;
    std::vector<int> calls;
    TimerId id = kNoTimer;
    // A std::function, because the body passes the callback to Repeat again by name.
    std::function<void()> wave = [&] {
        calls.push_back(f.frame);
        if (calls.size() == 1) {
            f.timers.Cancel(id);
            id = f.timers.Repeat(0, 1.0, wave);
        }
    };
    id = f.timers.Repeat(0, 1.0, wave);
    f.Run(61);
    // The restart happens at frame 1, so the new timer first runs at frame 2, and its next call is
    // due 60 frames after the restart, at 61.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 61}));
    EXPECT_EQ(f.timers.Count(), 1u);
}

TEST(TimerSchedulerTest, OwnerDeathCancels) {
    Frames f;
    std::optional<Lifetime> owner(std::in_place);
    Lifetime other;
    int owned = 0;
    int kept = 0;
    TimerId a = f.timers.Repeat(
        0, 0, [&] { ++owned; }, &*owner);
    f.timers.Repeat(
        0, 0, [&] { ++kept; }, &other);
    f.timers.After(
        0.5, [&] { ++owned; }, &*owner);
    f.Run(2);
    owner.reset();
    EXPECT_FALSE(f.timers.IsScheduled(a));
    EXPECT_EQ(f.timers.Count(), 1u);
    f.Run(60);
    // Two calls from the repeating timer; the one-shot due at frame 30 would have made it three.
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(kept, 62);
    EXPECT_EQ(f.timers.CancelAll(&other), 1);
    EXPECT_EQ(f.timers.Count(), 0u);
}

TEST(TimerSchedulerTest, ThrowingCallIsLoggedAndKeepsRepeating) {
    log::ClearHistory();
    Frames f;
    int calls = 0;
    int others = 0;
    TimerId id = f.timers.Repeat(0, 0, [&] {
        ++calls;
        // Caught for this call alone: the timer behind it still runs in the same frame, and this
        // one is called again in the next.
        throw std::runtime_error("twinkle failed");
    });
    f.timers.Repeat(0, 0, [&] { ++others; });
    EXPECT_NO_THROW(f.Run(3));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(others, 3);
    // One entry per failed call; repeated messages are not merged.
    EXPECT_EQ(log::HistoryCount("std::runtime_error: twinkle failed"), 3u);
    EXPECT_TRUE(f.timers.IsScheduled(id));
}

}  // namespace
}  // namespace sc
