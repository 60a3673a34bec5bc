// SPDX-License-Identifier: Apache-2.0
#include "engine/input/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Component.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

// Slider nodes are visited too, so the draw pass can place their fill.
bool Draws(const Node& n) {
    return n.image || n.rawImage || n.text || n.slider;
}

bool IsRaycastTarget(const Node& n) {
    return (n.image && n.image->raycastTarget) || (n.rawImage && n.rawImage->raycastTarget) ||
           (n.text && n.text->raycastTarget);
}

struct Bucket {
    int order;
    size_t treeIndex;
    std::vector<Node*> nodes;
};

void Walk(Node* n, std::vector<Bucket>& buckets, size_t bucket) {
    if (!n->ActiveSelf()) return;
    if (n->canvas && n->canvas->overrideSorting && n->Parent()) {
        buckets.push_back({n->canvas->sortingOrder, buckets.size(), {}});
        bucket = buckets.size() - 1;
    }
    if (Draws(*n)) buckets[bucket].nodes.push_back(n);
    for (const auto& c : n->Children()) Walk(c.get(), buckets, bucket);
}

template <class T>
T* FindUp(Node* n) {
    for (; n; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            if (!c->ActiveAndEnabled()) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
    }
    return nullptr;
}

}  // namespace

std::vector<Node*> CollectDrawOrder(const Runtime& runtime) {
    std::vector<Bucket> buckets;
    for (const auto& root : runtime.Roots()) {
        buckets.push_back({root->canvas ? root->canvas->sortingOrder : 0, buckets.size(), {}});
        Walk(root.get(), buckets, buckets.size() - 1);
    }
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const Bucket& a, const Bucket& b) { return a.order < b.order; });
    std::vector<Node*> out;
    for (auto& b : buckets) out.insert(out.end(), b.nodes.begin(), b.nodes.end());
    return out;
}

void EventSystem::PointerDown(Vec2 p, int id) {
    queue_.push_back({Kind::Down, p, {}, id});
}
void EventSystem::PointerMove(Vec2 p, int id) {
    queue_.push_back({Kind::Move, p, {}, id});
}
void EventSystem::PointerUp(Vec2 p, int id) {
    queue_.push_back({Kind::Up, p, {}, id});
}
void EventSystem::Wheel(Vec2 p, Vec2 d) {
    queue_.push_back({Kind::Wheel, p, d, 0});
}
void EventSystem::BackKey() {
    queue_.push_back({Kind::Back, {}, {}, 0});
}

Node* EventSystem::HitTest(Vec2 position) const {
    const auto order = CollectDrawOrder(runtime_);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node* n = *it;
        if (!IsRaycastTarget(*n) || !n->GroupBlocksRaycasts()) continue;
        if (n->ContainsWorldPoint(position)) return n;
    }
    return nullptr;
}

bool EventSystem::IsClickable(const Node& node) {
    return node.button && node.button->interactable && node.ActiveInHierarchy() &&
           node.GroupInteractable();
}

void EventSystem::Dispatch() {
    backThisFrame_ = false;
    while (!queue_.empty()) {
        RawEvent e = queue_.front();
        queue_.pop_front();
        try {
            switch (e.kind) {
                case Kind::Down:
                    HandleDown(e);
                    break;
                case Kind::Move:
                    HandleMove(e);
                    break;
                case Kind::Up:
                    HandleUp(e);
                    break;
                case Kind::Wheel:
                    HandleWheel(e);
                    break;
                case Kind::Back:
                    backThisFrame_ = true;
                    break;
            }
        } catch (const std::exception& ex) {
            runtime_.ReportError("Input", ex);
        }
    }
}

void EventSystem::HandleDown(const RawEvent& e) {
    if (pointer_) return;  // one pointer at a time
    Gesture g;
    g.data.pointerId = e.pointerId;
    g.data.position = g.data.pressPosition = g.last = e.position;
    g.data.pressNode = HitTest(e.position);
    for (Node* n = g.data.pressNode; n; n = n->Parent()) {
        if (n->button) {
            g.pressButton = n;
            break;
        }
    }
    g.candidate = FindUp<IDragHandler>(g.data.pressNode);
    if (g.pressButton) g.pressButtonAlive = g.pressButton->LifeToken();
    if (g.data.pressNode) g.pressNodeAlive = g.data.pressNode->LifeToken();
    if (auto* life = dynamic_cast<Lifetime*>(g.candidate)) g.candidateAlive = life->LifeToken();
    if (g.pressButton && IsClickable(*g.pressButton)) g.pressButton->button->pressed = true;
    pointer_ = std::move(g);
}

void EventSystem::Forget(Gesture& g) {
    if (g.pressButton && g.pressButtonAlive.expired()) g.pressButton = nullptr;
    if (g.data.pressNode && g.pressNodeAlive.expired()) g.data.pressNode = nullptr;
    if (g.candidate && g.candidateAlive.expired()) {
        if (g.data.pointerDrag == g.candidate) g.data.pointerDrag = nullptr;
        g.candidate = nullptr;
    }
}

void EventSystem::HandleMove(const RawEvent& e) {
    if (!pointer_) return;
    Gesture& g = *pointer_;
    Forget(g);
    g.data.delta = e.position - g.last;
    g.data.position = e.position;
    g.last = e.position;
    if (!g.data.dragging) {
        const Vec2 moved = e.position - g.data.pressPosition;
        if (std::hypot(moved.x, moved.y) < static_cast<float>(dragThreshold)) return;
        g.data.dragging = true;
        if (g.pressButton && g.pressButton->button) g.pressButton->button->pressed = false;
        g.pressButton = nullptr;  // a drag cancels the click
        if (!g.candidate) return;
        g.data.pointerDrag = g.candidate;
        g.candidate->OnBeginDrag(g.data);
    }
    if (g.data.pointerDrag) g.data.pointerDrag->OnDrag(g.data);
}

void EventSystem::HandleUp(const RawEvent& e) {
    if (!pointer_) return;
    Gesture g = std::move(*pointer_);
    pointer_.reset();
    Forget(g);
    g.data.delta = e.position - g.last;
    g.data.position = e.position;
    if (g.pressButton && g.pressButton->button) g.pressButton->button->pressed = false;
    if (g.data.dragging) {
        if (g.data.pointerDrag) g.data.pointerDrag->OnEndDrag(g.data);
        return;
    }
    if (!g.pressButton || !IsClickable(*g.pressButton)) return;
    // Released over the pressed button (or a node inside it).
    for (Node* n = HitTest(e.position); n; n = n->Parent()) {
        if (n == g.pressButton) {
            if (g.pressButton->button->onClick) g.pressButton->button->onClick();
            return;
        }
    }
}

void EventSystem::HandleWheel(const RawEvent& e) {
    PointerEventData data;
    data.position = e.position;
    data.scrollDelta = e.delta;
    if (auto* h = FindUp<IScrollHandler>(HitTest(e.position))) h->OnScroll(data);
}

}  // namespace sc
