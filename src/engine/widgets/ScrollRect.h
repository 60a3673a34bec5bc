// SPDX-License-Identifier: Apache-2.0
#pragma once
// ScrollRect: turns horizontal drags into a scroll position, with inertia. It accepts begin, drag
// and end events handed on by the cells inside it, and can be disabled (events are then ignored)
// or have its inertia switched off. The carousel on the same node reads and drives its position.
// One pointer drags it at a time: a drag that begins while another pointer drags it is ignored
// (and ended, when the rectangle is its target), and the other pointer's events move nothing.

#include <functional>

#include "engine/input/EventSystem.h"
#include "engine/scene/Component.h"

namespace sc {

class ScrollRect : public Component, public IDragHandler, public IScrollHandler {
public:
    static constexpr float kDecelerationRate = 0.135f;  // velocity kept after one second
    static constexpr float kStopVelocity = 1.0f;        // layout units per second
    // How fast the release speed follows the finger's speed of each frame (per second).
    static constexpr float kVelocityFollowRate = 10.0f;

    ScrollRect();

    bool inertia = true;
    float scrollWheelStep = 120.0f;

    // Scroll position in layout units along the axis, and its velocity.
    float position = 0;
    float velocity = 0;
    bool IsDragging() const { return dragging_; }
    // Whether a pointer other than `pointerId` drags it now.
    bool IsDraggedByAnotherPointer(int pointerId) const {
        return dragging_ && dragPointer_ != pointerId;
    }
    // Switches the scroll rectangle on or off. Switching it off also ends a drag in progress: the
    // gesture that holds it may never deliver its end-drag (a cell can end a gesture for everyone).
    void SetEnabled(bool on);

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    // While dragging, follows the finger's speed frame by frame, so that a finger that stops
    // before lifting releases the content without a fling.
    void Update() override;

    // Advances inertia by one frame; returns true when the position moved.
    bool StepInertia(float dt);
    void StopMovement() { velocity = 0; }

    // Called by the carousel when a drag ends (after inertia has been set up).
    std::function<void()> onEndDrag;
    std::function<void()> onBeginDrag;

private:
    float UnitsPerPixel() const;
    bool dragging_ = false;
    int dragPointer_ = 0;
    float dragVelocity_ = 0;
    float lastFramePosition_ = 0;
};

}  // namespace sc
