// SPDX-License-Identifier: Apache-2.0
#pragma once
// The thread that owns an object (the main thread, for the UI tree, tweens and UI elements): in
// debug and sanitizer builds their entry points check that they are called on it, and a call from
// another thread stops the program with the entry point's name. A release build compiles the
// checks out.

#include <thread>

#if !defined(NDEBUG) || defined(SC_THREAD_CHECKS)
#define SC_THREAD_CHECKS_ON 1
#endif

namespace sc {

class ThreadOwner {
public:
    ThreadOwner() : owner_(std::this_thread::get_id()) {}
    bool IsOwner() const { return std::this_thread::get_id() == owner_; }
    // Stops the program when called off the owning thread.
    void Check(const char* entryPoint) const {
        if (!IsOwner()) Fail(entryPoint);
    }

private:
    [[noreturn]] static void Fail(const char* entryPoint);
    std::thread::id owner_;
};

}  // namespace sc

#ifdef SC_THREAD_CHECKS_ON
#define SC_CHECK_THREAD(owner, entryPoint) (owner).Check(entryPoint)
#define SC_IF_THREAD_CHECKS(statement) statement
#else
#define SC_CHECK_THREAD(owner, entryPoint) ((void)0)
#define SC_IF_THREAD_CHECKS(statement) ((void)0)
#endif
