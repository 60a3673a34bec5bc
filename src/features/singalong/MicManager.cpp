// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/MicManager.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

// Shows and hides the microphone indicator by tweening its canvas group and its icon. Both
// directions first settle the tweens left by the other, so quick switching between them does not
// leave two competing for the same value. The icon is optional; the group is found or added on
// demand by Group, so either call works before Start.
MicManager::MicManager() {
    ExposeField("micImage", &micImage);
    Expose("rootCanvas", [this] { return ViewOf(rootCanvasView_, rootCanvas); });
    Expose("alpha", [this] {
        return rootCanvas ? FieldValue{static_cast<double>(rootCanvas->alpha)} : FieldValue{};
    });
    Expose("interactable",
           [this] { return rootCanvas ? FieldValue{rootCanvas->interactable} : FieldValue{}; });
    Expose("blocksRaycasts",
           [this] { return rootCanvas ? FieldValue{rootCanvas->blocksRaycasts} : FieldValue{}; });
}

void MicManager::Start() {
    Group();
}

CanvasGroup& MicManager::Group() {
    if (!rootCanvas) {
        Node& node = GetNode();
        rootCanvas = node.canvasGroup ? node.canvasGroup.get() : &node.AddCanvasGroup();
    }
    return *rootCanvas;
}

void MicManager::AppearMic() {
    TweenManager& tw = GetRuntime().Tweens();
    CanvasGroup& group = Group();
    // A pending fade-out ends first (at alpha 0), then the zero-length fade makes it opaque.
    tw.CompleteAndKill(&group);
    tw.Fade(group, 1, 0);
    group.interactable = true;
    group.blocksRaycasts = true;
    if (!micImage) return;
    // Placing the icon first makes each drop cover the same way, from -800 up to -564.
    micImage->SetLocalPosition({kIconX, kHiddenY, 0});
    tw.Kill(micImage);
    tw.LocalMoveY(*micImage, kShownY, kDropSeconds).SetEase(Ease::OutBounce);
}

void MicManager::DisappearMic() {
    TweenManager& tw = GetRuntime().Tweens();
    CanvasGroup& group = Group();
    tw.CompleteAndKill(&group);
    // The fade runs from 0.5 to 1.0 seconds, after the icon's 0.5 second slide is over.
    tw.Fade(group, 0, kFadeOutSeconds).SetDelay(kFadeOutDelay);
    group.interactable = false;
    group.blocksRaycasts = false;
    if (!micImage) return;
    // Killed without completing, so an icon still bouncing slides down from where it is.
    tw.Kill(micImage);
    tw.LocalMoveY(*micImage, kHiddenY, kSlideOutSeconds).SetEase(Ease::InSine);
}

}  // namespace sc
