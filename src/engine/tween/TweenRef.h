// SPDX-License-Identifier: Apache-2.0
#pragma once
// TweenRef: the caller's handle on a tween that the TweenManager owns. Cheap to copy; the setters
// chain (`tw.Fade(img, 0, 1).SetDelay(0.5f).SetEase(Ease::InSine)`). An empty handle, or one whose
// tween has ended, ignores every call and reports inactive.

#include <functional>
#include <memory>

#include "engine/tween/Tween.h"

namespace sc {

class TweenRef {
public:
    TweenRef() = default;
    explicit TweenRef(std::shared_ptr<Tween> tween) : tween_(std::move(tween)) {}

    TweenRef& SetEase(Ease ease) {
        if (tween_) tween_->SetEase(ease);
        return *this;
    }
    TweenRef& SetDelay(float seconds) {
        if (tween_) tween_->SetDelay(seconds);
        return *this;
    }
    // `count` passes in all (Tween::kEndless, -1, for endless).
    TweenRef& SetLoops(int count, LoopType type = LoopType::Restart) {
        if (tween_) tween_->SetLoops(count, type);
        return *this;
    }
    // Runs once, when the last pass ends by itself (never on kill or complete).
    TweenRef& OnComplete(std::function<void()> action) {
        if (tween_) tween_->OnComplete(std::move(action));
        return *this;
    }
    // Runs at the end of every pass that ends by itself, the last one included, before OnComplete.
    TweenRef& OnStepComplete(std::function<void()> action) {
        if (tween_) tween_->OnStepComplete(std::move(action));
        return *this;
    }

    bool IsActive() const { return tween_ && tween_->IsActive(); }
    void Kill() {
        if (tween_) tween_->Kill();
    }
    void Complete() {
        if (tween_) tween_->Complete();
    }
    float Elapsed() const { return tween_ ? tween_->Elapsed() : 0.0f; }
    bool operator==(const TweenRef& other) const { return tween_ == other.tween_; }

private:
    std::shared_ptr<Tween> tween_;
};

}  // namespace sc
