// SPDX-License-Identifier: Apache-2.0
#include "engine/widgets/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

// Turns pointer movement into a scroll position and a release velocity. OnBeginDrag claims one
// pointer, OnDrag moves the position, and Update estimates the speed once per frame from how far
// the position changed. OnEndDrag hands that estimate to velocity, which StepInertia then uses up.
// During a drag the estimate lives in dragVelocity_, apart from velocity.
ScrollRect::ScrollRect() {
    ExposeField("inertia", &inertia);
    ExposeField("position", &position);
    ExposeField("velocity", &velocity);
    ExposeField("enabled", &enabled);
    Expose("isDragging", [this] { return FieldValue{dragging_}; });
}

// A scale of 2 gives 0.5 units per pixel. A scale of almost zero gives 1 instead of a huge or
// infinite factor.
float ScrollRect::UnitsPerPixel() const {
    const Affine m = GetNode().LocalToWorld();
    const float sx = std::hypot(m.a, m.b);
    return sx > 1e-6f ? 1.0f / sx : 1.0f;
}

void ScrollRect::SetEnabled(bool on) {
    enabled = on;
    if (on) return;
    dragging_ = false;
    velocity = 0;
    dragVelocity_ = 0;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!ActiveAndEnabled()) return;
    if (IsDraggedByAnotherPointer(e.pointerId)) {
        if (e.pointerDrag == this) e.pointerDrag = nullptr;
        return;
    }
    dragging_ = true;
    dragPointer_ = e.pointerId;
    velocity = 0;
    dragVelocity_ = 0;
    lastFramePosition_ = position;
    if (onBeginDrag) onBeginDrag();
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!ActiveAndEnabled() || !dragging_ || e.pointerId != dragPointer_) return;
    // Content follows the finger: dragging right shows what lies to the left.
    const float moved = -e.delta.x * UnitsPerPixel();
    position += moved;
}

void ScrollRect::Update() {
    if (!dragging_) return;
    const float dt = GetRuntime().GetClock().DeltaTime();
    // Besides avoiding a division by zero, returning before lastFramePosition_ changes lets this
    // movement count in the next frame.
    if (dt <= 0) return;
    const float frameVelocity = (position - lastFramePosition_) / dt;
    lastFramePosition_ = position;
    // With dt 0.02 the estimate moves a fifth of the way to the frame's speed; the cap stops
    // frames longer than 0.1 s from overshooting it.
    dragVelocity_ += (frameVelocity - dragVelocity_) * std::min(1.0f, dt * kVelocityFollowRate);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (!dragging_ || e.pointerId != dragPointer_) return;
    dragging_ = false;
    velocity = inertia ? dragVelocity_ : 0;
    dragVelocity_ = 0;
    if (onEndDrag) onEndDrag();
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!ActiveAndEnabled()) return;
    position -= e.scrollDelta.y * scrollWheelStep;
    velocity = 0;
    if (onEndDrag) onEndDrag();
}

bool ScrollRect::StepInertia(float dt) {
    if (dragging_ || velocity == 0) return false;
    position += velocity * dt;
    // The power makes the decay independent of frame rate: two steps of 0.5 s keep the same 0.135
    // as one of 1 s.
    velocity *= std::pow(kDecelerationRate, dt);
    if (std::fabs(velocity) < kStopVelocity) velocity = 0;
    return true;
}

}  // namespace sc
