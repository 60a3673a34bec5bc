// SPDX-License-Identifier: Apache-2.0
#pragma once
// Tween: one animation of one target, owned by the TweenManager and reached through a TweenRef.
//
// Life of a tween: waiting (its delay runs), running, done. Start values are read when it starts
// running, so a delayed tween starts from wherever its target is by then. Each update advances it
// by the frame's delta; time left over at a pass end carries into the next pass. A zero duration is
// legal: every pass ends at the tween's first update (an endless one ends one pass per update).
// A tween whose target was destroyed is dropped at its next step, without callbacks.
//
// Kill stops it where it is. Complete jumps it to its end value and ends it, running neither the
// per-pass nor the completion callback: the end of the last pass for a finite loop, the end of the
// current pass for an endless one.

#include <functional>
#include <memory>

#include "engine/tween/Ease.h"

namespace sc {

enum class LoopType {
    Restart,  // every pass runs from the start value to the end value
    Yoyo,     // passes alternate forwards and backwards
};

// What a tween asks of its animator: read the start values, or write the value at an eased
// progress.
enum class TweenPhase { Begin, Apply };

class Tween {
public:
    // Reads start values (Begin, progress unused) or writes the value at eased progress (Apply).
    using Animator = std::function<void(TweenPhase phase, float eased)>;
    static constexpr int kEndless = -1;

    Tween(const void* target, std::weak_ptr<const void> life, bool hasLife, float duration,
          Animator animator);
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    void SetEase(Ease ease) { ease_ = ease; }
    void SetDelay(float seconds) { delay_ = seconds > 0 ? seconds : 0; }
    // `count` is the total number of passes; negative means endless, 0 counts as 1.
    void SetLoops(int count, LoopType type);
    void OnComplete(std::function<void()> action) { onComplete_ = std::move(action); }
    void OnStepComplete(std::function<void()> action) { onStepComplete_ = std::move(action); }

    bool IsActive() const { return state_ != State::Done && !TargetGone(); }
    void Kill() { state_ = State::Done; }
    void Complete();
    // Seconds played since the delay ended, over every pass.
    float Elapsed() const { return static_cast<float>(elapsed_); }

    const void* Target() const { return target_; }
    float Duration() const { return duration_; }

private:
    friend class TweenManager;
    enum class State { Waiting, Running, Done };
    // Guards passes per update when a huge delta meets a tiny duration; later passes are skipped.
    static constexpr int kMaxPassesPerUpdate = 10000;

    void Advance(double dt);
    void Start();
    // Writes the value of `pass` at linear progress `linear`; false (and done) if the target died.
    bool ApplyAt(int pass, double linear);
    bool TargetGone() const { return hasLife_ && life_.expired(); }
    bool IsDone() const { return state_ == State::Done; }
    // Drops the callbacks and the animator, so captured references (and cycles) are freed.
    void Release();

    const void* target_;
    std::weak_ptr<const void> life_;
    bool hasLife_;
    float duration_;
    Animator animator_;
    Ease ease_ = Ease::Default;
    float delay_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    std::function<void()> onComplete_;
    std::function<void()> onStepComplete_;
    State state_ = State::Waiting;
    double delayElapsed_ = 0;
    double passTime_ = 0;  // time into the current pass
    double elapsed_ = 0;
    int passesDone_ = 0;
};

}  // namespace sc
