// SPDX-License-Identifier: Apache-2.0
#include "features/ui/LoadingDots.h"

#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

LoadingDots::LoadingDots() {
    ExposeField("repeatTime", &repeatTime);
    ExposeField("bounceTime", &bounceTime);
    ExposeField("bounceHeight", &bounceHeight);
    Expose("dotCount", [this] { return FieldValue{static_cast<double>(dots.size())}; });
    const auto dotAt = [this](int i) -> FieldValue {
        if (i < 0 || i >= static_cast<int>(dots.size())) return {};
        return FieldValue{dots[static_cast<size_t>(i)]};
    };
    ExposeIndexed("dot", dotAt);
    ExposeIndexed("dots", dotAt);
    // A recorded position reads as "x,y,z".
    ExposeIndexed("original_pos", [this](int i) -> FieldValue {
        if (i < 0 || i >= static_cast<int>(original_pos.size())) return {};
        const Vec3& p = original_pos[static_cast<size_t>(i)];
        return FieldValue{std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                          std::to_string(p.z)};
    });
    Expose("isWaving", [this] { return FieldValue{IsWaving()}; });
}

void LoadingDots::Start() {
    for (Node* dot : dots) original_pos.push_back(dot->WorldPosition());
}

void LoadingDots::ResetWave() {
    // A dot added after the first enable has no recorded place and is left where it is. The old
    // wave's tweens go too: one more step of theirs would lift a dot again before the new wave
    // reads its height, and the row would drift.
    TweenManager& tw = GetRuntime().Tweens();
    for (size_t i = 0; i < dots.size() && i < original_pos.size(); ++i) {
        tw.Kill(dots[i]);
        dots[i]->SetWorldPosition(original_pos[i]);
    }
    if (timer_ != kNoTimer) GetRuntime().Timers().Cancel(timer_);
    timer_ = kNoTimer;
}

void LoadingDots::StopLoading() {
    ResetWave();
    for (Node* dot : dots) dot->SetActive(false);
}

void LoadingDots::DOLoading() {
    ResetWave();
    for (Node* dot : dots) dot->SetActive(true);
    TimerScheduler& timers = GetRuntime().Timers();
    const float waveTime = bounceTime * static_cast<float>(dots.size());
    if (repeatTime < waveTime) repeatTime = waveTime;
    timer_ = timers.Repeat(
        0, repeatTime, [this] { Animate(); }, this);
}

void LoadingDots::Animate() {
    TweenManager& tw = GetRuntime().Tweens();
    const float half = bounceTime * 0.5f;
    const float height = bounceHeight;
    for (size_t i = 0; i < dots.size(); ++i) {
        Node* dot = dots[i];
        tw.Kill(dot);
        const float y = dot->WorldPosition().y;
        tw.MoveY(*dot, y + height, half)
            .SetEase(Ease::OutQuad)
            .SetDelay(bounceTime * static_cast<float>(i) * 0.5f)
            .OnComplete([&tw, dot, height, half] {
                tw.MoveY(*dot, dot->WorldPosition().y - height, half).SetEase(Ease::InQuad);
            });
    }
}

bool LoadingDots::IsWaving() const {
    return timer_ != kNoTimer && GetRuntime().Timers().IsScheduled(timer_);
}

}  // namespace sc
