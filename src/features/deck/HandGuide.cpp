// SPDX-License-Identifier: Apache-2.0
#include "features/deck/HandGuide.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

// Runs a two-pass move on the hand's node and a separate fade on its image, with step linking the
// two. ClearTween finishes both at once.
HandGuide::HandGuide() {
    Expose("image", [this] { return FieldValue{image ? ReflectNode() : nullptr}; });
    ExposeField("step", &step);
    ExposeField("guidesStarted", &guidesStarted);
}

void HandGuide::Start() {
    image = GetNode().image.get();
}

void HandGuide::FadeOut() {
    TweenManager& tw = GetRuntime().Tweens();
    image->color = Color::White();
    tw.Kill(image);
    // The 0.5 s delay and 0.5 s fade together fill one 1 s pass.
    tw.Fade(*image, 0, kFadeSeconds).SetDelay(kFadeDelay);
}

void HandGuide::RunGuide(float fromY, float toY) {
    if (!image) image = GetNode().image.get();
    Node& hand = GetNode();
    TweenManager& tw = GetRuntime().Tweens();
    ++guidesStarted;
    step = 0;
    tw.Kill(&hand);
    hand.SetLocalPosition({hand.LocalPosition().x, fromY, 0});
    FadeOut();
    tw.LocalMoveY(hand, toY, kPassSeconds)
        .SetEase(Ease::OutSine)
        .SetLoops(kPasses, LoopType::Restart)
        .OnStepComplete([this] {
            // The first pass ends with step at 0, so the hand turns white and fades again for the
            // second; that one ends with step at 1 and starts no fade.
            if (step <= 0) FadeOut();
            ++step;
        });
}

void HandGuide::InsertGuide() {
    RunGuide(kUpperY, kLowerY);
}

void HandGuide::RemoveGuide() {
    RunGuide(kLowerY, kUpperY);
}

void HandGuide::ClearTween() {
    TweenManager& tw = GetRuntime().Tweens();
    tw.CompleteAndKill(&GetNode());
    if (image) tw.CompleteAndKill(image);
}

}  // namespace sc
