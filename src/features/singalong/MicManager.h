// SPDX-License-Identifier: Apache-2.0
#pragma once
// MicManager: the microphone indicator of sing-along mode. AppearMic shows the indicator's canvas
// group at once and drops the icon in from below the screen with a bounce; DisappearMic lets
// touches through at once, fades the group out after a short pause and slides the icon back down.
// The shown and hidden states live in the group (alpha, interactable, touch blocking) and the
// icon's local y (kShownY, kHiddenY); the scene gives the starting look.

#include "engine/automation/PartViews.h"
#include "engine/scene/Component.h"

namespace sc {

class CanvasGroup;

class MicManager : public Component {
public:
    static constexpr const char* kTypeName = "MicManager";
    static constexpr float kIconX = -15;
    static constexpr float kShownY = -564;
    static constexpr float kHiddenY = -800;
    static constexpr float kDropSeconds = 1.0f;
    static constexpr float kSlideOutSeconds = 0.5f;
    static constexpr float kFadeOutSeconds = 0.5f;
    static constexpr float kFadeOutDelay = 0.5f;

    MicManager();

    // The icon (a node with an image); it moves vertically in its parent's space. Set by the scene.
    Node* micImage = nullptr;
    // The canvas group on this node, looked up at first-frame set-up.
    CanvasGroup* rootCanvas = nullptr;

    void Start() override;
    void AppearMic();
    void DisappearMic();

private:
    CanvasGroup& Group();
    CanvasGroupView rootCanvasView_{[this] { return static_cast<const CanvasGroup*>(rootCanvas); }};
};

}  // namespace sc
