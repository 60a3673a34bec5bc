// SPDX-License-Identifier: Apache-2.0
#pragma once
// Routine: the return type of a stepwise routine, a C++20 coroutine that runs on the main thread
// and waits between its steps:
//
//     Routine ShowTopPanel() {
//         co_await WaitSeconds{0.5};
//         ShowPanel();
//     }
//
// A routine does nothing until it is handed to a RoutineScheduler (it is created suspended). It can
// wait for scaled app time (`WaitSeconds`), for the next frame (`NextFrame`), for a condition
// (`WaitUntil`), or for another routine that it runs as a sub-step (`co_await Child()`). An
// exception that leaves the routine's body is kept in its frame and handed to whoever awaits it:
// the parent routine, or in the end the scheduler, which logs it. A Routine owns its coroutine
// frame and destroys it; it is move-only.

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace sc {

class RoutineScheduler;

class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What the scheduler knows of one running chain of routines: the innermost frame (the one to
    // resume) and what it waits for. Written by the awaitables below, read by the scheduler.
    struct Context {
        enum class Wait { Frame, Seconds, Condition };
        Handle leaf;
        Wait wait = Wait::Frame;
        double seconds = 0;
        std::function<bool()> condition;
        // An exception thrown by `condition`; rethrown inside the routine at its co_await.
        std::exception_ptr conditionError;
    };

    // Ends a sub-routine: control goes back to the routine that awaited it, if any.
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        Context* context = nullptr;  // set when the routine is started or awaited
        Handle parent;               // the routine awaiting this one, if any
        std::exception_ptr error;
    };

    class ChildAwaiter;

    Routine() noexcept = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // False for a default-constructed or moved-from Routine.
    bool Valid() const noexcept { return static_cast<bool>(handle_); }
    bool Done() const noexcept { return handle_ && handle_.done(); }

    // `co_await Child();` or `co_await std::move(child);`
    ChildAwaiter operator co_await() && noexcept;

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) noexcept : handle_(handle) {}

    Handle handle_;
};

// Runs a child routine to completion as a sub-step; its first step runs at once, in this frame.
// Owns the child, so a parent destroyed while waiting destroys its child with it.
class Routine::ChildAwaiter {
public:
    explicit ChildAwaiter(Routine child) noexcept : child_(std::move(child)) {}
    bool await_ready() const noexcept { return !child_.handle_ || child_.handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const;

private:
    Routine child_;
};

inline Routine::ChildAwaiter Routine::operator co_await() && noexcept {
    return ChildAwaiter(std::move(*this));
}

// Waits until the scaled app time has advanced by `seconds` from the moment of the wait. Always
// waits for at least the next frame's routine phase, also for zero or negative times.
struct WaitSeconds {
    explicit WaitSeconds(double s) noexcept : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}

    double seconds;
};

// Waits for the scheduler's next routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Note: with GCC 12, a lambda written inside the co_await expression itself is destroyed twice
// (a compiler fault), which over-releases anything it captures by value, such as a shared_ptr.
// Name the awaitable first when the lambda owns something: `WaitUntil w(...); co_await w;`.
//
// Waits until `condition` holds. It is checked at once (no wait if it already holds), then once in
// every routine phase. An exception from the condition is rethrown here, in the routine.
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> condition) : condition_(std::move(condition)) {}
    bool await_ready() const { return condition_(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume();

private:
    std::function<bool()> condition_;
    Routine::Context* context_ = nullptr;
};

}  // namespace sc
