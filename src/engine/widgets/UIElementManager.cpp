// SPDX-License-Identifier: Apache-2.0
#include "engine/widgets/UIElementManager.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"

namespace sc {

// Keeps a non-owning list of elements in registration order and applies showing, hiding and
// stacking across it. Elements add themselves in Create and remove themselves in their destructor.
// Control runs both ways: showing a raised element calls back into HighestRaisedOrder and Restack,
// and Restack calls SetCovered on the elements, so their visibility and sorting order must be up
// to date before it runs.
void UIElementManager::Register(UIElement& element) {
    elements_.push_back(&element);
}

void UIElementManager::Unregister(UIElement& element) {
    // Drops every entry for the element, so registering it twice leaves no stale pointer; an
    // element that was never registered changes nothing.
    elements_.erase(std::remove(elements_.begin(), elements_.end(), &element), elements_.end());
}

void UIElementManager::Show(std::string_view name, std::string_view category, bool instant) {
    SC_CHECK_THREAD(runtime_.MainThread(), "UIElementManager::Show");
    bool any = false;
    // The loop runs over a copy, so its iterators stay valid should an element be registered
    // during a Show call.
    for (UIElement* e : std::vector<UIElement*>(elements_)) {
        if (e->ElementName() == name && e->Category() == category) {
            e->Show(instant);
            any = true;
        }
    }
    if (!any) log::Warn("No UI element {} in category {}", name, category);
}

void UIElementManager::Hide(std::string_view name, std::string_view category, bool instant) {
    SC_CHECK_THREAD(runtime_.MainThread(), "UIElementManager::Hide");
    for (UIElement* e : std::vector<UIElement*>(elements_)) {
        if (e->ElementName() == name && e->Category() == category) e->Hide(instant);
    }
}

bool UIElementManager::IsVisible(std::string_view name, std::string_view category) const {
    for (UIElement* e : elements_) {
        if (e->ElementName() == name && e->Category() == category) return e->IsVisible();
    }
    return false;
}

int UIElementManager::HighestRaisedOrder(const UIElement* except) const {
    int highest = INT_MIN / 2;
    for (UIElement* e : elements_) {
        if (e == except || !e->raiseOnShow || !e->IsVisible()) continue;
        if (const Canvas* canvas = e->GetNode().canvas.get())
            highest = std::max(highest, canvas->sortingOrder);
    }
    return highest;
}

void UIElementManager::Restack() {
    const auto order = [](const UIElement& e) {
        const Canvas* canvas = e.GetNode().canvas.get();
        // Pairs compare by sorting order first, then sibling index: (5, 2) beats (5, 0), and (6,
        // 0) beats both. On a full tie the strict comparison below keeps the element registered
        // first.
        return std::pair{canvas ? canvas->sortingOrder : 0, e.GetNode().SiblingIndex()};
    };
    UIElement* top = nullptr;
    for (UIElement* e : elements_) {
        if (!e->raiseOnShow || e->isBackdrop || !e->IsVisible()) continue;
        if (!top || order(*top) < order(*e)) top = e;
    }
    for (UIElement* e : std::vector<UIElement*>(elements_)) {
        // Hidden elements get false, which clears their covered flag without touching their canvas
        // group.
        if (e->raiseOnShow && !e->isBackdrop) e->SetCovered(e->IsVisible() && e != top);
    }
}

UIElement* UIElementManager::Find(std::string_view name) const {
    for (UIElement* e : elements_) {
        if (e->ElementName() == name) return e;
    }
    return nullptr;
}

}  // namespace sc
