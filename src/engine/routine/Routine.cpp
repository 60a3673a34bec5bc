// SPDX-License-Identifier: Apache-2.0
#include "engine/routine/Routine.h"

namespace sc {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        // Destroying a frame runs its locals' destructors, which may reach back here: take the
        // old frame out first.
        Handle old = std::exchange(handle_, std::exchange(other.handle_, {}));
        if (old) old.destroy();
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Returning the parent's handle resumes it directly, after the leaf has moved off the finished
// child. Without a parent, control returns to whoever called resume(), and the frame stays
// suspended so the scheduler can still read its error.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        if (p.context) p.context->leaf = p.parent;
        return p.parent;
    }
    return std::noop_coroutine();
}

// The child shares its parent's context, so a wait at any depth is recorded where the scheduler
// looks. Returning the child's handle starts it at once.
std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    promise_type& child = child_.handle_.promise();
    child.parent = parent;
    child.context = parent.promise().context;
    if (child.context) child.context->leaf = child_.handle_;
    return child_.handle_;
}

void Routine::ChildAwaiter::await_resume() const {
    if (child_.handle_ && child_.handle_.promise().error) {
        std::rethrow_exception(child_.handle_.promise().error);
    }
}

// Only records the wait; the scheduler sets the deadline after the step, so 0.5 seconds requested
// at time 2.0 end at 2.5.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    Routine::Context* c = h.promise().context;
    if (!c) return;
    c->leaf = h;
    c->wait = Routine::Context::Wait::Seconds;
    c->seconds = seconds;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    Routine::Context* c = h.promise().context;
    if (!c) return;
    c->leaf = h;
    c->wait = Routine::Context::Wait::Frame;
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    context_ = h.promise().context;
    if (!context_) return;
    context_->leaf = h;
    context_->wait = Routine::Context::Wait::Condition;
    // The scheduler polls the condition from the context, so it moves there.
    context_->condition = std::move(condition_);
    context_->conditionError = nullptr;
}

void WaitUntil::await_resume() {
    // The context is null when the condition held at once and nothing was suspended.
    if (context_ && context_->conditionError) {
        std::rethrow_exception(std::exchange(context_->conditionError, nullptr));
    }
}

}  // namespace sc
