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

// One graphic with raycastTarget set is enough; a node that has only a slider is drawn but never
// hit.
bool IsRaycastTarget(const Node& n) {
    return (n.image && n.image->raycastTarget) || (n.rawImage && n.rawImage->raycastTarget) ||
           (n.text && n.text->raycastTarget);
}

// Nodes that are sorted as one unit, in tree order: those of a root, or of a nested canvas that
// overrides sorting.
struct Bucket {
    int order;
    size_t treeIndex;
    std::vector<Node*> nodes;
};

// The bucket is passed as an index because push_back may move the vector's elements. An inactive
// node ends the walk for its whole subtree.
void Walk(Node* n, std::vector<Bucket>& buckets, size_t bucket) {
    if (!n->ActiveSelf()) return;
    // A root is excluded because CollectDrawOrder has already made its bucket.
    if (n->canvas && n->canvas->overrideSorting && n->Parent()) {
        buckets.push_back({n->canvas->sortingOrder, buckets.size(), {}});
        // Only this call's copy changes, so children follow the nested canvas while later siblings
        // still go into the parent's bucket.
        bucket = buckets.size() - 1;
    }
    // Added before the children, so children are drawn over their parent.
    if (Draws(*n)) buckets[bucket].nodes.push_back(n);
    for (const auto& c : n->Children()) Walk(c.get(), buckets, bucket);
}

// Finds the nearest component of type T on the node or its ancestors. Inactive or disabled ones
// are passed over and the search goes on upwards; a null node gives null.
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
    // The sort must be stable so that equal orders keep tree order: roots of order 0, 5 and 0 are
    // drawn first, third, second.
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
void EventSystem::WentToBackground() {
    queue_.push_back({Kind::Background, {}, {}, 0});
}
void EventSystem::CameToForeground() {
    queue_.push_back({Kind::Foreground, {}, {}, 0});
}

Node* EventSystem::HitTest(Vec2 position) const {
    const auto order = CollectDrawOrder(runtime_);
    // Walks the draw order backwards, so the topmost node wins. Nodes that are not raycast targets
    // let the pointer through, but a target that is not clickable still shields what lies under
    // it.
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
        // Removed before it is handled, so an event whose handler throws is not repeated. Events
        // that handlers queue are dealt with in this same loop.
        queue_.pop_front();
        // The try sits inside the loop so that one failing handler does not drop the events behind
        // it.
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
                case Kind::Background:
                    // Gestures end first, so drag handlers get their OnEndDrag before the runtime
                    // is marked as in the background.
                    EndAllGestures();
                    runtime_.SetInBackground(true);
                    break;
                case Kind::Foreground:
                    runtime_.SetInBackground(false);
                    break;
            }
        } catch (const std::exception& ex) {
            runtime_.ReportError("Input", ex);
        }
    }
}

void EventSystem::HandleDown(const RawEvent& e) {
    // A pointer that presses again lost its release.
    if (auto it = gestures_.find(e.pointerId); it != gestures_.end()) {
        std::shared_ptr<Gesture> lost = it->second;
        gestures_.erase(it);
        EndLost(*lost);
    }
    auto g = std::make_shared<Gesture>();
    g->data.pointerId = e.pointerId;
    g->data.position = g->data.pressPosition = g->last = e.position;
    g->data.pressNode = HitTest(e.position);
    // The hit is often a label or icon inside the button, so the nearest ancestor with a button is
    // taken.
    for (Node* n = g->data.pressNode; n; n = n->Parent()) {
        if (n->button) {
            g->pressButton = n;
            break;
        }
    }
    // Only a candidate for now; it becomes pointerDrag once the pointer has moved past the
    // threshold.
    g->candidate = FindUp<IDragHandler>(g->data.pressNode);
    if (g->pressButton) g->pressButtonAlive = g->pressButton->LifeToken();
    if (g->data.pressNode) g->pressNodeAlive = g->data.pressNode->LifeToken();
    // The interface pointer has to be cast across to Lifetime to reach the token.
    if (auto* life = dynamic_cast<Lifetime*>(g->candidate)) g->candidateAlive = life->LifeToken();
    // Stored before the refresh, which finds held buttons by scanning gestures_.
    gestures_[e.pointerId] = g;
    RefreshPressed(g->pressButton);
}

// Clears raw pointers whose objects have been destroyed. Call it before using them whenever other
// code may have run since they were set.
void EventSystem::Forget(Gesture& g) {
    if (g.pressButton && g.pressButtonAlive.expired()) g.pressButton = nullptr;
    if (g.data.pressNode && g.pressNodeAlive.expired()) g.data.pressNode = nullptr;
    if (g.candidate && g.candidateAlive.expired()) {
        // Compared while candidate is still set, since both point to the same dead handler.
        if (g.data.pointerDrag == g.candidate) g.data.pointerDrag = nullptr;
        g.candidate = nullptr;
    }
}

void EventSystem::RefreshPressed(Node* button) const {
    if (!button || !button->button) return;
    bool held = false;
    // Recomputed from all gestures, so with two fingers on one button lifting one leaves it
    // pressed.
    for (const auto& [id, g] : gestures_) held = held || (!g->ended && g->pressButton == button);
    button->button->pressed = held && IsClickable(*button);
}

void EventSystem::CallHandler(Gesture& g, void (IDragHandler::*call)(PointerEventData&)) {
    if (!g.data.pointerDrag) return;
    g.inHandler = true;
    (g.data.pointerDrag->*call)(g.data);
    g.inHandler = false;
    // The handler may have ended its own gesture, for example through EndGesturesUnder; EndLost
    // then left OnEndDrag to be sent here, after the handler returned.
    if (!g.endPending) return;
    g.endPending = false;
    Forget(g);
    if (g.data.pointerDrag) g.data.pointerDrag->OnEndDrag(g.data);
}

// Ends a gesture without a click. Callers first take it out of gestures_ and hold a shared_ptr,
// because the handler called here may change the map.
void EventSystem::EndLost(Gesture& g) {
    Forget(g);
    g.ended = true;
    g.data.delta = {};
    // No event brings a position, so the last known one is reported with a zero delta.
    g.data.position = g.last;
    Node* button = g.pressButton;
    g.pressButton = nullptr;
    RefreshPressed(button);
    if (!g.data.dragging || !g.data.pointerDrag) return;
    if (g.inHandler) {
        g.endPending = true;  // the end follows the handler that runs now
    } else {
        g.data.pointerDrag->OnEndDrag(g.data);
    }
}

bool EventSystem::PressedUnder(const Gesture& g, const Node& root) {
    for (const Node* n = g.data.pressNode; n; n = n->Parent()) {
        if (n == &root) return true;
    }
    return false;
}

bool EventSystem::IsPressedUnder(const Node& root) const {
    for (const auto& [id, g] : gestures_) {
        Forget(*g);
        if (PressedUnder(*g, root)) return true;
    }
    return false;
}

void EventSystem::EndGesturesUnder(const Node& root) {
    std::vector<int> ids;
    for (const auto& [id, g] : gestures_) {
        Forget(*g);
        if (PressedUnder(*g, root)) ids.push_back(id);
    }
    // The ids are collected first because EndLost runs handlers that may change gestures_ and
    // invalidate an iterator.
    for (int id : ids) {
        auto it = gestures_.find(id);
        if (it == gestures_.end()) continue;  // an earlier end already took it
        std::shared_ptr<Gesture> g = it->second;
        gestures_.erase(it);
        EndLost(*g);
    }
}

void EventSystem::EndAllGestures() {
    // Starts again from begin() each time, as a handler may remove further gestures.
    while (!gestures_.empty()) {
        std::shared_ptr<Gesture> g = gestures_.begin()->second;
        gestures_.erase(gestures_.begin());
        EndLost(*g);
    }
}

bool EventSystem::IsDraggedByAnotherPointer(const IDragHandler& handler, int pointerId) const {
    for (const auto& [id, g] : gestures_) {
        if (id != pointerId && !g->ended && g->data.dragging && g->data.pointerDrag == &handler)
            return true;
    }
    return false;
}

void EventSystem::HandleMove(const RawEvent& e) {
    auto it = gestures_.find(e.pointerId);
    if (it == gestures_.end()) return;
    std::shared_ptr<Gesture> g = it->second;  // kept while its handlers run
    Forget(*g);
    g->data.delta = e.position - g->last;
    g->data.position = e.position;
    g->last = e.position;
    if (!g->data.dragging) {
        const Vec2 moved = e.position - g->data.pressPosition;
        // Measured from the press position, so slow small moves add up. With a threshold of 10, a
        // move of (6,8) has length 10 and starts the drag.
        if (std::hypot(moved.x, moved.y) < static_cast<float>(dragThreshold)) return;
        g->data.dragging = true;
        Node* button = g->pressButton;
        g->pressButton = nullptr;  // a drag cancels the click
        RefreshPressed(button);
        // The click is already cancelled at this point, even when nothing can be dragged.
        if (!g->candidate) return;
        g->data.pointerDrag = g->candidate;
        CallHandler(*g, &IDragHandler::OnBeginDrag);
        // OnBeginDrag may have ended the gesture; otherwise the same event also goes on to OnDrag.
        if (g->ended) return;
    }
    CallHandler(*g, &IDragHandler::OnDrag);
}

void EventSystem::HandleUp(const RawEvent& e) {
    auto it = gestures_.find(e.pointerId);
    if (it == gestures_.end()) return;
    std::shared_ptr<Gesture> g = it->second;
    // Erased before the refresh, so the button shows as released unless another pointer holds it.
    gestures_.erase(it);
    Forget(*g);
    g->ended = true;
    g->data.delta = e.position - g->last;
    g->data.position = e.position;
    Node* button = g->pressButton;
    RefreshPressed(button);
    if (g->data.dragging) {
        if (g->data.pointerDrag) g->data.pointerDrag->OnEndDrag(g->data);
        return;
    }
    // Checked again because the button may have been disabled since the press.
    if (!button || !IsClickable(*button)) return;
    // Released over the pressed button (or a node inside it).
    for (Node* n = HitTest(e.position); n; n = n->Parent()) {
        if (n == button) {
            if (button->button->onClick) button->button->onClick();
            // Returns at once, since onClick may have destroyed the nodes this loop walks.
            return;
        }
    }
}

void EventSystem::HandleWheel(const RawEvent& e) {
    PointerEventData data;
    data.position = e.position;
    data.scrollDelta = e.delta;
    // Scrolling needs no press: the handler is looked up from whatever lies under the pointer now.
    if (auto* h = FindUp<IScrollHandler>(HitTest(e.position))) h->OnScroll(data);
}

}  // namespace sc
