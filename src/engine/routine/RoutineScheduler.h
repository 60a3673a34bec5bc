// SPDX-License-Identifier: Apache-2.0
#pragma once
// RoutineScheduler: runs stepwise routines (see Routine.h) on the main thread.
//
// Start() runs a routine at once up to its first wait, so a routine started inside an Update does
// its first step in that same call. After that the routine moves on only in ResumeWaiting(), which
// the frame loop calls once per frame in its routine phase (after the components' updates):
//   NextFrame         the next ResumeWaiting after the Start or ResumeWaiting that suspended it
//   WaitSeconds(s)    the first ResumeWaiting at which clock.Time() >= time at the wait + s
//   WaitUntil(pred)   the first ResumeWaiting at which pred() holds
// Routines resume in the order they were started. A routine started during ResumeWaiting does its
// first step at once and is not resumed again in that pass.
//
// A routine may start and stop routines, itself included, from inside a step. A routine stopped
// while its step is running (itself, or one further up the call chain) ends at its next wait. An
// exception that leaves a routine is logged with its type and what() and ends that routine only.
// A routine started with an owner is dropped once the owner's Lifetime has ended: its frame is
// destroyed and never resumed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/routine/Routine.h"

namespace sc {

class Clock;
class Lifetime;

using RoutineId = std::uint64_t;
// Never the id of a routine: what Start returns for an empty Routine.
inline constexpr RoutineId kNoRoutine = 0;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Clock& clock);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs `routine` up to its first wait. Its id stays valid (IsRunning false) if it ends there.
    RoutineId Start(Routine routine, const Lifetime* owner = nullptr);
    // Resumes every routine whose wait is over; once per frame.
    void ResumeWaiting();

    // Ends a routine; false if it was not running.
    bool Stop(RoutineId id);
    // Ends every routine started with `owner` (null: those started without one); returns how many.
    int StopAll(const Lifetime* owner);

    bool IsRunning(RoutineId id) const;
    // Routines still running.
    std::size_t Count() const;

private:
    struct Task;

    Task* Find(RoutineId id) const;
    bool Running(const Task& task) const;
    bool WaitIsOver(Task& task);
    void Resume(Task& task);
    void AfterStep(Task& task);
    void Discard(Task& task);
    void RemoveEnded();

    const Clock& clock_;
    // In start order, so ids ascend.
    std::vector<std::unique_ptr<Task>> tasks_;
    RoutineId nextId_ = 1;
    int activeSteps_ = 0;  // > 0 while some routine step or condition runs
    bool resuming_ = false;
};

}  // namespace sc
