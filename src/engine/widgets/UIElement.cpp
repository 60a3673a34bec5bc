#include "engine/widgets/UIElement.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

UIElement::UIElement(std::string name, std::string category, bool startVisible)
    : name_(std::move(name)), category_(std::move(category)), visible_(startVisible) {
    ExposeField("visible", &visible_);
    ExposeField("name", &name_);
}

UIElement::~UIElement() { GetRuntime().UI().Unregister(*this); }

void UIElement::Create() {
    Node& n = GetNode();
    n.AddCanvasGroup();
    n.SetActive(visible_);
    GetRuntime().UI().Register(*this);
}

void UIElement::Show(bool instant) {
    Node& n = GetNode();
    TweenManager& tw = GetRuntime().Tweens();
    visible_ = true;
    tw.Kill(n.canvasGroup.get());
    tw.Kill(&n);
    n.SetActive(true);
    if (instant) {
        n.canvasGroup->alpha = 1;
        n.localScale = {1, 1, 1};
        return;
    }
    if (n.canvasGroup->alpha >= 1) n.canvasGroup->alpha = 0;
    n.localScale = {kHiddenScale, kHiddenScale, 1};
    tw.Fade(*n.canvasGroup, 1, kShowTime).SetEase(Ease::OutQuad);
    tw.Scale(n, 1.0f, kShowTime).SetEase(Ease::OutQuad);
}

void UIElement::Hide(bool instant) {
    Node& n = GetNode();
    TweenManager& tw = GetRuntime().Tweens();
    visible_ = false;
    tw.Kill(n.canvasGroup.get());
    tw.Kill(&n);
    if (instant || !n.ActiveSelf()) {
        n.canvasGroup->alpha = 1;
        n.localScale = {1, 1, 1};
        n.SetActive(false);
        return;
    }
    tw.Scale(n, kHiddenScale, kHideTime).SetEase(Ease::InQuad);
    Node* node = &n;
    tw.Fade(*n.canvasGroup, 0, kHideTime).SetEase(Ease::InQuad).OnComplete([node] {
        node->SetActive(false);
        node->canvasGroup->alpha = 1;
        node->localScale = {1, 1, 1};
    });
}

}  // namespace sc
