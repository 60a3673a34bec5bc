// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Lifetime.h"
#include "base/Log.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/time/Clock.h"

namespace sc {
namespace {

// One simulated frame is clock.Tick() then the routine phase, as in the frame loop. Frame 0 is
// the time before the first tick.
struct Frames {
    // Declared ahead of routines, whose constructor takes it: members are built in this order and
    // destroyed in reverse.
    Clock clock;
    RoutineScheduler routines{clock};
    int frame = 0;

    // At a time scale of 1 a default tick is worth 1/60 s, so the tests turn seconds into frames
    // by multiplying by 60.
    void Run(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Tick();
            // Counted before the routine phase, so that code resumed there reads the number of the
            // frame it runs in.
            ++frame;
            routines.ResumeWaiting();
        }
    }
};

// Sets a flag when destroyed, to see that a routine's frame was destroyed.
struct DestroyFlag {
    // A coroutine's local dies when the body leaves its scope or when the suspended frame is
    // destroyed; for a routine stopped in the middle of a wait, the flag shows the second.
    bool* flag;
    ~DestroyFlag() { *flag = true; }
};

// wait is taken by value so that the coroutine frame owns the callable for as long as the routine
// it makes may run.
Routine WaitThenMark(std::function<Routine()> wait, const int* frame, int* resumedAt) {
    // Awaiting a routine adds no frame of its own, so the mark falls on the very frame in which
    // the inner wait ends.
    co_await wait();
    *resumedAt = *frame;
}

// Wrapping the awaitables in routines gives the different kinds of wait one type, which the case
// table can hold.
Routine AwaitSeconds(double s) {
    co_await WaitSeconds{s};
}
Routine AwaitFrame() {
    co_await NextFrame{};
}

TEST(RoutineSchedulerTest, ResumesOnTheFrameItsWaitEnds) {
    struct Case {
        const char* name;
        std::function<Routine(const Frames&)> wait;
        float timeScale;
        int expectedFrame;
    };
    // A timed wait ends on frame seconds × 60 / timeScale, and not before frame 1. With 0.5 s at
    // scale 0.5 a frame brings 1/120 s, which makes 60 frames; zero seconds would give frame 0 and
    // is raised to 1.
    const std::vector<Case> cases = {
        {"next frame", [](const Frames&) { return AwaitFrame(); }, 1.0f, 1},
        {"half a second", [](const Frames&) { return AwaitSeconds(0.5); }, 1.0f, 30},
        {"one frame's time", [](const Frames&) { return AwaitSeconds(1.0 / 60); }, 1.0f, 1},
        {"two seconds", [](const Frames&) { return AwaitSeconds(2.0); }, 1.0f, 120},
        {"zero seconds still waits a frame", [](const Frames&) { return AwaitSeconds(0); }, 1.0f,
         1},
        {"scaled time", [](const Frames&) { return AwaitSeconds(0.5); }, 0.5f, 60},
        {"condition",
         [](const Frames& f) {
             // The Frames comes in as a parameter and not as a capture: captures live in the
             // lambda object, a temporary that is gone after this return, while parameters are
             // kept in the coroutine frame.
             return [](const Frames& fr) -> Routine {
                 co_await WaitUntil{[&fr] { return fr.clock.FrameCount() >= 7; }};
             }(f);
         },
         1.0f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        f.clock.timeScale = c.timeScale;
        // Stays -1 until the routine resumes; the loop below gives up at frame 1000, so a wait
        // that does not end shows up as -1 and not as a hang.
        int resumedAt = -1;
        RoutineId id =
            f.routines.Start(WaitThenMark([&] { return c.wait(f); }, &f.frame, &resumedAt));
        while (resumedAt < 0 && f.frame < 1000) f.Run();
        EXPECT_EQ(resumedAt, c.expectedFrame);
        EXPECT_FALSE(f.routines.IsRunning(id));
        EXPECT_EQ(f.routines.Count(), 0u);
    }
}

TEST(RoutineSchedulerTest, FirstStepRunsInsideStartThenOncePerFrame) {
    // The pattern of a routine that polls a player: check in the same frame, then once per frame.
    Frames f;
    bool prepared = false;
    std::vector<int> checks;
    int startedAt = -1;
    // The lambda needs a name here: the routine reads its captures through the lambda object after
    // every suspension, so that object must outlive the routine's last step.
    auto poll = [&]() -> Routine {
        for (;;) {
            checks.push_back(f.frame);
            if (prepared) break;
            co_await NextFrame{};
        }
        startedAt = f.frame;
    };
    RoutineId id = f.routines.Start(poll());
    EXPECT_EQ(checks, std::vector<int>{0});
    EXPECT_TRUE(f.routines.IsRunning(id));
    f.Run(2);
    prepared = true;
    f.Run(3);
    // Frame 0 is the check inside Start, frames 1 and 2 come from Run(2), and frame 3 is the first
    // to see prepared. The last two frames add nothing because the routine has ended.
    EXPECT_EQ(checks, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(startedAt, 3);
    EXPECT_FALSE(f.routines.IsRunning(id));
}

TEST(RoutineSchedulerTest, ConditionThatAlreadyHoldsDoesNotWait) {
    Frames f;
    bool done = false;
    int checks = 0;
    auto r = [&]() -> Routine {
        // The condition is tried once at the co_await, before any suspension. As it holds, the
        // body runs to its end inside Start and no frame is needed.
        co_await WaitUntil{[&] {
            ++checks;
            return true;
        }};
        done = true;
    };
    RoutineId id = f.routines.Start(r());
    EXPECT_TRUE(done);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(f.routines.IsRunning(id));
}

TEST(RoutineSchedulerTest, RoutineStartedDuringThePassStepsAtOnceButNotAgainInThatPass) {
    Frames f;
    std::vector<std::string> events;
    auto child = [&]() -> Routine {
        events.push_back("child first step @" + std::to_string(f.frame));
        co_await NextFrame{};
        events.push_back("child resumed @" + std::to_string(f.frame));
    };
    auto parent = [&]() -> Routine {
        co_await NextFrame{};
        // A nested Start runs the child up to its first co_await before it returns, so the child's
        // event comes ahead of the parent's next one. The child joins the waiting routines while
        // the pass is still going on, and that pass must leave it alone, or "child resumed" would
        // carry frame 1.
        f.routines.Start(child());
        events.push_back("parent goes on @" + std::to_string(f.frame));
    };
    f.routines.Start(parent());
    f.Run(2);
    EXPECT_EQ(events, (std::vector<std::string>{"child first step @1", "parent goes on @1",
                                                "child resumed @2"}));
}

TEST(RoutineSchedulerTest, AwaitedRoutineRunsAsASubStep) {
    Frames f;
    std::vector<std::string> events;
    auto log = [&](const char* what) {
        events.push_back(what + std::string(" @") + std::to_string(f.frame));
    };
    auto inner = [&]() -> Routine {
        log("inner begins");
        // 15 frames. The second run begins in the frame in which the first one ended, so it ends
        // at 15 + 15 = 30.
        co_await WaitSeconds{0.25};
        log("inner ends");
    };
    auto outer = [&]() -> Routine {
        log("outer begins");
        co_await inner();
        log("outer after inner");
        Routine again = inner();
        // A named Routine has to be moved into the await, which then behaves as it does for the
        // temporary above.
        co_await std::move(again);
        log("outer ends");
    };
    RoutineId id = f.routines.Start(outer());
    f.Run(40);
    EXPECT_EQ(events,
              (std::vector<std::string>{"outer begins @0", "inner begins @0", "inner ends @15",
                                        "outer after inner @15", "inner begins @15",
                                        "inner ends @30", "outer ends @30"}));
    EXPECT_FALSE(f.routines.IsRunning(id));
}

TEST(RoutineSchedulerTest, ExceptionOfAnAwaitedRoutineReachesItsParent) {
    Frames f;
    std::string caught;
    auto inner = []() -> Routine {
        co_await NextFrame{};
        // Thrown in frame 1 while the scheduler resumes the inner routine; it has to be carried
        // over and rethrown from the parent's co_await, inside the parent's try block.
        throw std::runtime_error("inner failed");
    };
    auto outer = [&]() -> Routine {
        try {
            co_await inner();
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    };
    f.routines.Start(outer());
    f.Run();
    EXPECT_EQ(caught, "inner failed");
    // The parent caught the exception and then ran to its end, so nothing is left waiting.
    EXPECT_EQ(f.routines.Count(), 0u);
}

TEST(RoutineSchedulerTest, UncaughtExceptionIsLoggedAndEndsOnlyThatRoutine) {
    struct Case {
        const char* name;
        std::function<Routine()> make;
        // The type name and the message as they stand in the log line.
        const char* expectedLog;
    };
    const std::vector<Case> cases = {
        {"in the first step",
         []() -> Routine {
             throw std::invalid_argument("bad first step");
             // Not reached, but it makes the lambda a coroutine. Without it this would be a plain
             // function that throws while the argument of Start is being made.
             co_return;
         },
         "std::invalid_argument: bad first step"},
        {"in a later step",
         []() -> Routine {
             co_await WaitSeconds{0.1};
             throw std::runtime_error("bad later step");
         },
         "std::runtime_error: bad later step"},
        {"in a condition",
         []() -> Routine {
             int checks = 0;
             co_await WaitUntil{[&checks]() -> bool {
                 // The first check is made at the co_await inside Start, so the third one falls in
                 // frame 2.
                 if (++checks == 3) throw std::out_of_range("bad condition");
                 return false;
             }};
         },
         "std::out_of_range: bad condition"},
        {"in an awaited routine",
         []() -> Routine {
             // The inner exception passes through a parent that does not catch it, and must still
             // give a single log entry for the routine that was started.
             co_await []() -> Routine {
                 co_await NextFrame{};
                 throw std::logic_error("bad inner step");
             }();
         },
         "std::logic_error: bad inner step"},
        {"not a std::exception",
         []() -> Routine {
             co_await NextFrame{};
             // There is no what() to print for an int, so the log gives the type and a fixed text.
             throw 42;
         },
         "int: (not a std::exception)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The history outlives a case, so old entries would upset the count below.
        log::ClearHistory();
        Frames f;
        int bystanderSteps = 0;
        auto bystander = [&]() -> Routine {
            for (;;) {
                ++bystanderSteps;
                co_await NextFrame{};
            }
        };
        RoutineId other = f.routines.Start(bystander());
        RoutineId failing = kNoRoutine;
        // Start returns normally even if the first step throws, and the id it returns is the one
        // named in the log line.
        EXPECT_NO_THROW(failing = f.routines.Start(c.make()));
        EXPECT_NO_THROW(f.Run(10));
        EXPECT_TRUE(log::HistoryContains(c.expectedLog));
        EXPECT_EQ(log::HistoryCount(c.expectedLog), 1u);
        EXPECT_TRUE(log::HistoryContains("Routine " + std::to_string(failing)));
        EXPECT_FALSE(f.routines.IsRunning(failing));
        EXPECT_TRUE(f.routines.IsRunning(other));
        // One step inside Start and one in each of the ten frames, so the failure cost the other
        // routine no step.
        EXPECT_EQ(bystanderSteps, 11);
    }
}

TEST(RoutineSchedulerTest, CaughtConditionExceptionLetsTheRoutineGoOn) {
    Frames f;
    bool handled = false;
    auto r = [&]() -> Routine {
        bool armed = false;
        try {
            // The check at the co_await arms it and returns false; the check in frame 1 throws,
            // and the exception comes out of this co_await inside the routine.
            co_await WaitUntil{[&armed]() -> bool {
                if (armed) throw std::runtime_error("player gone");
                armed = true;
                return false;
            }};
        } catch (const std::runtime_error&) {
            handled = true;
        }
        // Keeps the routine waiting for one more frame, to show that it is still scheduled after
        // the catch.
        co_await NextFrame{};
    };
    RoutineId id = f.routines.Start(r());
    f.Run();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(f.routines.IsRunning(id));
    f.Run();
    EXPECT_FALSE(f.routines.IsRunning(id));
}

TEST(RoutineSchedulerTest, StoppedRoutineIsDestroyedAndNeverResumed) {
    enum class Who { Outside, Itself, AnotherRoutine, ConditionOfItself };
    for (Who who : {Who::Outside, Who::Itself, Who::AnotherRoutine, Who::ConditionOfItself}) {
        SCOPED_TRACE(static_cast<int>(who));
        Frames f;
        RoutineId target = kNoRoutine;
        bool destroyed = false;
        int resumes = 0;
        auto victim = [&]() -> Routine {
            DestroyFlag flag{&destroyed};
            // target is assigned when Start returns, so the routine has to suspend before it may
            // read its own id.
            co_await NextFrame{};
            if (who == Who::Itself) {
                // Stop reports success at once, but the body is still running and its frame cannot
                // be destroyed under it, so the end comes at the next suspension.
                EXPECT_TRUE(f.routines.Stop(target));
                co_await NextFrame{};  // the routine ends here
            }
            if (who == Who::ConditionOfItself) {
                int checks = 0;
                // Stops on its second check, the first one made by the routine phase.
                co_await WaitUntil{[&] {
                    if (++checks == 2) {
                        // The running condition is part of the coroutine frame that it stops, so
                        // that frame has to last until the call returns.
                        EXPECT_TRUE(f.routines.Stop(target));
                    }
                    return false;
                }};
            }
            co_await NextFrame{};
            ++resumes;
        };
        // Started first, so it runs before the victim in each pass.
        auto killer = [&]() -> Routine {
            // Two waits bring the killer to frame 2, the frame in which the victim would get past
            // its last wait and count a resume. The stop must therefore hold for a routine still
            // due later in the same pass.
            co_await NextFrame{};
            co_await NextFrame{};
            EXPECT_TRUE(f.routines.Stop(target));
        };
        if (who == Who::AnotherRoutine) f.routines.Start(killer());
        target = f.routines.Start(victim());
        if (who == Who::Outside) {
            f.Run();
            EXPECT_TRUE(f.routines.Stop(target));
        }
        f.Run(5);
        EXPECT_EQ(resumes, 0);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(f.routines.IsRunning(target));
        // Stopping a routine that has already ended is harmless and returns false.
        EXPECT_FALSE(f.routines.Stop(target));
        EXPECT_EQ(f.routines.Count(), 0u);
    }
}

TEST(RoutineSchedulerTest, StoppingAParentDestroysTheRoutineItAwaits) {
    Frames f;
    bool innerDestroyed = false;
    bool outerDestroyed = false;
    auto inner = [&]() -> Routine {
        DestroyFlag flag{&innerDestroyed};
        // Far longer than the three frames that run, so both routines are still suspended when the
        // parent is stopped.
        co_await WaitSeconds{10};
    };
    auto outer = [&]() -> Routine {
        DestroyFlag flag{&outerDestroyed};
        co_await inner();
    };
    RoutineId id = f.routines.Start(outer());
    f.Run(3);
    EXPECT_TRUE(f.routines.Stop(id));
    // Checked with no frame in between: Stop itself destroys the parent and the routine it awaits.
    EXPECT_TRUE(innerDestroyed);
    EXPECT_TRUE(outerDestroyed);
}

TEST(RoutineSchedulerTest, OwnerDeathDropsItsRoutines) {
    Frames f;
    // The optional lets the test end the owner's lifetime at a chosen point.
    std::optional<Lifetime> owner(std::in_place);
    Lifetime other;
    bool destroyed = false;
    int ownedSteps = 0;
    auto owned = [&]() -> Routine {
        DestroyFlag flag{&destroyed};
        for (;;) {
            co_await NextFrame{};
            ++ownedSteps;
        }
    };
    auto forever = []() -> Routine {
        for (;;) co_await NextFrame{};
    };
    RoutineId a = f.routines.Start(owned(), &*owner);
    RoutineId b = f.routines.Start(forever(), &other);
    f.Run(2);
    EXPECT_EQ(ownedSteps, 2);
    owner.reset();
    // The routine stops counting as soon as its owner dies, without waiting for a pass.
    EXPECT_FALSE(f.routines.IsRunning(a));
    EXPECT_EQ(f.routines.Count(), 1u);
    f.Run(3);
    EXPECT_EQ(ownedSteps, 2);
    // Checked after further frames, so the test leaves open when the coroutine frame is destroyed
    // after the owner's death.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(f.routines.IsRunning(b));
}

TEST(RoutineSchedulerTest, StopAllEndsOnlyTheOwnersRoutines) {
    Frames f;
    Lifetime first;
    Lifetime second;
    auto forever = []() -> Routine {
        for (;;) co_await NextFrame{};
    };
    f.routines.Start(forever(), &first);
    f.routines.Start(forever(), &first);
    RoutineId kept = f.routines.Start(forever(), &second);
    RoutineId unowned = f.routines.Start(forever());
    // Returns how many routines it stopped, so a second call for the same owner gives 0.
    EXPECT_EQ(f.routines.StopAll(&first), 2);
    EXPECT_EQ(f.routines.StopAll(&first), 0);
    f.Run();
    EXPECT_TRUE(f.routines.IsRunning(kept));
    // A routine without an owner does not match any owner passed to StopAll.
    EXPECT_TRUE(f.routines.IsRunning(unowned));
    EXPECT_EQ(f.routines.Count(), 2u);
}

TEST(RoutineSchedulerTest, SchedulerDestroysWaitingFrames) {
    bool destroyed = false;
    {
        Clock clock;
        RoutineScheduler routines(clock);
        // The flag's address is a parameter because this lambda is a temporary: a capture would be
        // gone by the time the scheduler destroys the waiting frame.
        routines.Start([](bool* d) -> Routine {
            DestroyFlag flag{d};
            co_await WaitSeconds{100};
        }(&destroyed));
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(RoutineSchedulerTest, EmptyRoutineIsNotStarted) {
    Frames f;
    Routine moved = AwaitFrame();
    Routine taken = std::move(moved);
    // A moved-from Routine is empty; Start takes it without failing and returns kNoRoutine.
    EXPECT_EQ(f.routines.Start(std::move(moved)), kNoRoutine);
    EXPECT_NE(f.routines.Start(std::move(taken)), kNoRoutine);
    EXPECT_EQ(f.routines.Count(), 1u);
}

}  // namespace
}  // namespace sc
