// SPDX-License-Identifier: Apache-2.0
#pragma once
// StarContainer: the star layer. It draws above the deck (its canvas at kSortingOrder) and, in
// sing mode, dims what is behind the stars with its background and catches every touch. The
// stars themselves are the Star components under this node; the deck switches them.
//
// The dim draws on a canvas of its own at kDimSortingOrder, under the loading indicator (10 and
// 11), the clip (12), the hand (20) and the stars: it darkens the deck, its cards and buttons and
// the top panel (-1 while a card is docked), never the clip the child sings to, its frame, its
// loading panel or the voice's bars (24).

#include "engine/automation/PartViews.h"
#include "engine/scene/Component.h"

namespace sc {

class CanvasGroup;

class StarContainer : public Component {
public:
    static constexpr const char* kTypeName = "StarContainer";
    static constexpr int kSortingOrder = 21;
    static constexpr int kDimSortingOrder = 9;
    static constexpr float kSingAlpha = 0.85f;
    static constexpr float kFadeSeconds = 0.5f;

    StarContainer();

    CanvasGroup* rootCanvas = nullptr;  // this node's canvas group, looked up at first-frame set-up
    Node* background = nullptr;         // set in the scene: the dimming image; only its alpha moves

    void Start() override;
    void RunSingMode();
    void StopSingMode();

private:
    CanvasGroup& Group();
    void FadeBackground(float alpha);
    CanvasGroupView rootCanvasView_{[this] { return static_cast<const CanvasGroup*>(rootCanvas); }};
};

}  // namespace sc
