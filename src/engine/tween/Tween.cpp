// SPDX-License-Identifier: Apache-2.0
#include "engine/tween/Tween.h"

#include <cmath>

namespace sc {

// An empty weak_ptr also counts as expired, so hasLife_ is what keeps a tween made without a life
// from looking like one whose target died.
Tween::Tween(const void* target, std::weak_ptr<const void> life, bool hasLife, float duration,
             Animator animator)
    : target_(target),
      life_(std::move(life)),
      hasLife_(hasLife),
      duration_(duration > 0 ? duration : 0),
      animator_(std::move(animator)) {}

void Tween::SetLoops(int count, LoopType type) {
    loops_ = count < 0 ? kEndless : (count == 0 ? 1 : count);
    loopType_ = type;
}

void Tween::Start() {
    state_ = State::Running;
    animator_(TweenPhase::Begin, 0);
}

bool Tween::ApplyAt(int pass, double linear) {
    if (TargetGone()) {
        state_ = State::Done;
        return false;
    }
    // A backward pass mirrors the progress before easing: a quarter into pass 1, the curve is read
    // at 0.75.
    const bool backward = loopType_ == LoopType::Yoyo && pass % 2 == 1;
    const float p = static_cast<float>(backward ? 1 - linear : linear);
    animator_(TweenPhase::Apply, Evaluate(ease_, p));
    return true;
}

void Tween::Advance(double dt) {
    if (state_ == State::Done) return;
    if (TargetGone()) {
        state_ = State::Done;
        return;
    }
    if (state_ == State::Waiting) {
        delayElapsed_ += dt;
        if (delayElapsed_ < delay_) return;
        // Only the time past the delay is played: 0.6 s waited on a 0.5 s delay leaves 0.1 s.
        dt = delayElapsed_ - delay_;
        Start();
    }
    elapsed_ += dt;
    passTime_ += dt;
    for (int passes = 0; passTime_ >= duration_; ++passes) {
        if (passes == kMaxPassesPerUpdate && duration_ > 0) {
            // The remainder is below one duration, so the final write stays inside a pass. The
            // skipped passes are not added to passesDone_.
            passTime_ = std::fmod(passTime_, static_cast<double>(duration_));
            break;
        }
        // With a 0.5 s duration and 1.2 s in hand, two passes end here and 0.2 s is left, which
        // the last line writes as progress 0.4.
        passTime_ -= duration_;
        const int pass = passesDone_++;
        if (!ApplyAt(pass, 1.0)) return;
        if (onStepComplete_) onStepComplete_();
        if (state_ == State::Done) return;  // killed or completed by the callback
        if (loops_ != kEndless && passesDone_ >= loops_) {
            state_ = State::Done;
            if (onComplete_) onComplete_();
            return;
        }
        // An endless zero-length tween would never run out of time: one pass per update.
        if (duration_ <= 0 && loops_ == kEndless) return;
    }
    // The division needs a positive duration. A zero one cannot get here, as its passes end in the
    // loop, which returns.
    ApplyAt(passesDone_, passTime_ / duration_);
}

void Tween::Complete() {
    if (state_ == State::Done) return;
    if (TargetGone()) {
        state_ = State::Done;
        return;
    }
    if (state_ == State::Waiting) Start();
    // The last pass decides the end value: a yoyo of two loops ends on pass 1, a backward one, so
    // back at the start value.
    const int lastPass = loops_ == kEndless ? passesDone_ : loops_ - 1;
    elapsed_ = static_cast<double>(duration_) * (lastPass + 1);
    passesDone_ = lastPass + 1;
    ApplyAt(lastPass, 1.0);
    state_ = State::Done;
}

void Tween::Release() {
    animator_ = nullptr;
    onComplete_ = nullptr;
    onStepComplete_ = nullptr;
}

}  // namespace sc
