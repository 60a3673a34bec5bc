// SPDX-License-Identifier: Apache-2.0
#include "engine/widgets/UIElement.h"

#include <algorithm>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Dropdown.h"

namespace sc {

// Keeps an element's visible state, opacity, scale and touch handling in step as it is shown,
// covered or hidden. Create comes first: it provides the canvas group that the other methods
// dereference and registers the element with the manager. For a raised element, Show and Hide
// update visible_ and then call Restack, which reads it and calls back into SetCovered. Running
// tweens on the group and the node are killed before new values are set, so an old animation
// cannot overwrite them.
UIElement::UIElement(std::string name, std::string category, bool startVisible)
    : name_(std::move(name)), category_(std::move(category)), visible_(startVisible) {
    ExposeField("visible", &visible_);
    ExposeField("covered", &covered_);
    ExposeField("name", &name_);
}

UIElement::~UIElement() {
    GetRuntime().UI().Unregister(*this);
}

void UIElement::Create() {
    CanvasGroup& g = GetNode().AddCanvasGroup();
    g.alpha = visible_ ? 1.0f : 0.0f;
    g.blocksRaycasts = g.interactable = visible_;
    if (GetNode().canvas) baseOrder_ = GetNode().canvas->sortingOrder;
    GetRuntime().UI().Register(*this);
}

void UIElement::Show(bool instant) {
    SC_CHECK_THREAD(GetRuntime().MainThread(), "UIElement::Show");
    Node& n = GetNode();
    CanvasGroup& g = *n.canvasGroup;
    TweenManager& tw = GetRuntime().Tweens();
    // Read before visible_ changes: a fully opaque element is not animated again, while one that
    // is covered or caught in mid-fade is.
    const bool wasVisible = visible_ && g.alpha >= 1;
    visible_ = true;
    tw.Kill(&g);
    tw.Kill(&n);
    g.blocksRaycasts = g.interactable = true;
    if (raiseOnShow && n.canvas) {
        // With other raised elements at 5 and 8 and a built order of 3, this gives 9. With none
        // shown, the built order wins.
        n.canvas->sortingOrder =
            std::max(baseOrder_, GetRuntime().UI().HighestRaisedOrder(this) + 1);
    }
    if (instant || wasVisible) {
        g.alpha = 1;
        n.localScale = {1, 1, 1};
    } else {
        n.localScale = {kHiddenScale, kHiddenScale, 1};
        tw.Fade(g, 1, kShowTime).SetEase(Ease::OutQuad);
        tw.Scale(n, 1.0f, kShowTime).SetEase(Ease::OutQuad);
    }
    // Comes after the sorting order and visible_ are set, because Restack picks the top element by
    // them.
    if (raiseOnShow) GetRuntime().UI().Restack();
}

void UIElement::SetCovered(bool covered) {
    // Restack calls this on raised elements whose state has not changed; without the early return
    // their fades would restart.
    if (covered == covered_) return;
    covered_ = covered;
    if (!visible_) return;  // a hidden element stays hidden; its next Show decides
    Node& n = GetNode();
    CanvasGroup& g = *n.canvasGroup;
    TweenManager& tw = GetRuntime().Tweens();
    tw.Kill(&g);
    tw.Kill(&n);
    n.localScale = {1, 1, 1};
    g.blocksRaycasts = g.interactable = !covered;
    if (covered) {
        tw.Fade(g, 0, kHideTime).SetEase(Ease::InQuad);
    } else {
        tw.Fade(g, 1, kShowTime).SetEase(Ease::OutQuad);
    }
}

void UIElement::Hide(bool instant) {
    SC_CHECK_THREAD(GetRuntime().MainThread(), "UIElement::Hide");
    Node& n = GetNode();
    CanvasGroup& g = *n.canvasGroup;
    TweenManager& tw = GetRuntime().Tweens();
    visible_ = false;
    tw.Kill(&g);
    tw.Kill(&n);
    // Touches pass at once, also while the fade runs.
    g.blocksRaycasts = g.interactable = false;
    // What the element opened closes with it, whichever way it is closed: its drop-down lists,
    // and the gestures pressed inside it (a finger still on it would act on a hidden screen).
    std::vector<Dropdown*> lists;
    n.GetComponentsInChildren(lists);
    for (Dropdown* list : lists) list->Hide();
    GetRuntime().Input().EndGesturesUnder(n);
    // A covered element that has finished fading is already transparent, so it has nothing left to
    // animate.
    if (instant || g.alpha <= 0) {
        g.alpha = 0;
        n.localScale = {1, 1, 1};
        if (raiseOnShow) GetRuntime().UI().Restack();
        return;
    }
    tw.Scale(n, kHiddenScale, kHideTime).SetEase(Ease::InQuad);
    Node* node = &n;
    tw.Fade(g, 0, kHideTime).SetEase(Ease::InQuad).OnComplete([node] {
        // The shrink belongs to the animation only; once transparent, the node rests at full
        // scale, as in the instant branch.
        node->localScale = {1, 1, 1};
    });
    if (raiseOnShow) GetRuntime().UI().Restack();
}

}  // namespace sc
