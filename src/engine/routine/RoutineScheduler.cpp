// SPDX-License-Identifier: Apache-2.0
#include "engine/routine/RoutineScheduler.h"

#include <algorithm>

#include "base/Lifetime.h"
#include "base/Log.h"
#include "engine/routine/DueTime.h"
#include "engine/routine/ExceptionText.h"
#include "engine/time/Clock.h"

namespace sc {

struct RoutineScheduler::Task {
    RoutineId id = kNoRoutine;
    Routine::Context context;
    Routine routine;  // declared after context: the frame goes first, its promise points at context
    const Lifetime* owner = nullptr;  // compared only, never dereferenced
    std::weak_ptr<const void> ownerToken;
    bool hasOwner = false;
    double deadline = 0;          // end of a WaitSeconds
    uint64_t suspendedFrame = 0;  // the frame a NextFrame wait began in
    bool running = false;         // a step or the condition of this routine is on the call stack
    bool ended = false;
};

RoutineScheduler::RoutineScheduler(const Clock& clock) : clock_(clock) {}

RoutineScheduler::~RoutineScheduler() {
    // Destroying a frame may start or stop routines from its locals' destructors; those find an
    // empty list and are destroyed in the next round.
    while (!tasks_.empty()) {
        std::vector<std::unique_ptr<Task>> doomed = std::move(tasks_);
        tasks_.clear();
        for (auto& task : doomed) task->ended = true;
        doomed.clear();
    }
}

RoutineId RoutineScheduler::Start(Routine routine, const Lifetime* owner) {
    if (!routine.Valid() || routine.Done()) return kNoRoutine;
    auto task = std::make_unique<Task>();
    Task& t = *task;
    t.id = nextId_++;
    t.owner = owner;
    if (owner) {
        t.ownerToken = owner->LifeToken();
        t.hasOwner = true;
    }
    Routine::Handle root = routine.handle_;
    t.routine = std::move(routine);
    root.promise().context = &t.context;
    t.context.leaf = root;
    tasks_.push_back(std::move(task));
    Resume(t);
    return t.id;
}

void RoutineScheduler::ResumeWaiting() {
    // A step cannot run a pass of its own: the outer pass is still going through the list.
    if (resuming_ || activeSteps_ > 0) return;
    resuming_ = true;
    // Routines started during this pass are appended past `count` and wait for the next pass.
    const std::size_t count = tasks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Task& t = *tasks_[i];
        if (t.ended) continue;
        if (!Running(t)) {
            Discard(t);
            continue;
        }
        if (WaitIsOver(t) && !t.ended) Resume(t);
    }
    resuming_ = false;
    RemoveEnded();
}

bool RoutineScheduler::Stop(RoutineId id) {
    Task* t = Find(id);
    if (!t || t->ended) return false;
    const bool wasRunning = Running(*t);
    t->ended = true;
    if (!t->running) Discard(*t);
    return wasRunning;
}

int RoutineScheduler::StopAll(const Lifetime* owner) {
    int stopped = 0;
    // By index: destroying a frame may start routines, which grows the list.
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        Task& t = *tasks_[i];
        if (t.ended || t.owner != owner) continue;
        if (Running(t)) ++stopped;
        t.ended = true;
        if (!t.running) Discard(t);
    }
    return stopped;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    const Task* t = Find(id);
    return t && Running(*t);
}

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(tasks_.begin(), tasks_.end(), [this](const auto& t) { return Running(*t); }));
}

RoutineScheduler::Task* RoutineScheduler::Find(RoutineId id) const {
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), id,
                               [](const auto& t, RoutineId value) { return t->id < value; });
    return it != tasks_.end() && (*it)->id == id ? it->get() : nullptr;
}

bool RoutineScheduler::Running(const Task& task) const {
    return !task.ended && !(task.hasOwner && task.ownerToken.expired());
}

bool RoutineScheduler::WaitIsOver(Task& t) {
    switch (t.context.wait) {
        case Routine::Context::Wait::Frame:
            // "The next frame": a routine that waits during a frame's update resumes in the next
            // frame's routine phase, not in this one's.
            return clock_.FrameCount() > t.suspendedFrame;
        case Routine::Context::Wait::Seconds:
            return IsDue(clock_.Time(), t.deadline);
        case Routine::Context::Wait::Condition: {
            bool over = false;
            t.running = true;
            ++activeSteps_;
            try {
                over = t.context.condition();
            } catch (...) {
                // Handed to the routine, which may catch it at its co_await.
                t.context.conditionError = std::current_exception();
                over = true;
            }
            --activeSteps_;
            t.running = false;
            if (t.ended || !Running(t)) {
                Discard(t);
                return false;
            }
            return over;
        }
    }
    return false;
}

void RoutineScheduler::Resume(Task& t) {
    if (t.context.wait == Routine::Context::Wait::Condition) {
        // The condition's captures are released before the routine goes on; their destructors
        // may stop this routine.
        std::function<bool()> spent = std::move(t.context.condition);
        t.context.condition = nullptr;
        spent = nullptr;
        if (t.ended) return;
    }
    t.context.wait = Routine::Context::Wait::Frame;
    t.running = true;
    ++activeSteps_;
    t.context.leaf.resume();
    --activeSteps_;
    t.running = false;
    AfterStep(t);
}

void RoutineScheduler::AfterStep(Task& t) {
    Routine::Handle root = t.routine.handle_;
    if (root && root.done()) {
        if (root.promise().error) {
            log::Error("Routine {} ended by an exception: {}", t.id,
                       ExceptionText(root.promise().error));
        }
        Discard(t);
        return;
    }
    if (!root || !Running(t)) {
        Discard(t);  // stopped, or its owner ended, during the step
        return;
    }
    if (t.context.wait == Routine::Context::Wait::Seconds) {
        t.deadline = clock_.Time() + t.context.seconds;
    }
    t.suspendedFrame = clock_.FrameCount();
}

void RoutineScheduler::Discard(Task& t) {
    t.ended = true;
    t.context.leaf = {};
    // Moved out first: the frame's destructors may call back into the scheduler.
    Routine frame = std::move(t.routine);
    std::function<bool()> condition = std::move(t.context.condition);
    t.context.condition = nullptr;
}

void RoutineScheduler::RemoveEnded() {
    std::erase_if(tasks_, [](const auto& t) { return t->ended && !t->running; });
}

}  // namespace sc
