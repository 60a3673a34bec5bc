// SPDX-License-Identifier: Apache-2.0
#pragma once
// EventSystem: turns raw pointer input into presses, clicks, drags and wheel events on the UI tree.
// Raw events are queued by the platform (or a script) and dispatched at the start of a frame.
// Hit testing runs in reverse drawing order over raycast targets (images, raw images, texts marked
// as targets) whose canvas groups block raycasts. A press on a button that is released over it
// without a drag clicks it, if the button and every canvas group above it are interactable.
// A drag starts once the pointer has moved dragThreshold pixels; the drag target is the nearest
// IDragHandler at or above the pressed node, and a handler may clear `pointerDrag` to end the
// gesture for everyone.
//
// Every pointer (the mouse, each finger) has a gesture of its own, so a second finger's tap works
// while the first one drags; whether two drags may run at once is the drag handlers' business.
// A gesture whose release never came (the window was left or minimised in between) ends when
// its pointer presses again, as if released where it was last seen but without a click; the
// same happens to every gesture when the app goes to the background, and to the gestures pressed
// inside a screen element that is hidden (EndGesturesUnder).

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "base/Types.h"

namespace sc {

class Node;
class Runtime;
class IDragHandler;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;  // screen pixels, y up
    Vec2 delta;     // movement since the last event
    Vec2 pressPosition;
    Vec2 scrollDelta;
    Node* pressNode = nullptr;
    // The handler that receives the rest of the gesture; set to null to end it.
    IDragHandler* pointerDrag = nullptr;
    bool dragging = false;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
    virtual void OnDrag(PointerEventData& e) = 0;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};

// Draw order of every active node that draws something (or is a slider): canvases by sorting order
// (ties in tree order), then tree order inside each canvas.
std::vector<Node*> CollectDrawOrder(const Runtime& runtime);

class EventSystem {
public:
    explicit EventSystem(Runtime& runtime) : runtime_(runtime) {}

    void PointerDown(Vec2 position, int pointerId = 0);
    void PointerMove(Vec2 position, int pointerId = 0);
    void PointerUp(Vec2 position, int pointerId = 0);
    void Wheel(Vec2 position, Vec2 delta);
    void BackKey();
    // The app went to the background (the window lost focus, was minimised or hidden) or came
    // back. Queued with the pointer events; at dispatch every gesture ends first, then the
    // runtime tells the components (Runtime::SetInBackground).
    void WentToBackground();
    void CameToForeground();

    // Runs the queued events (called by the runtime at the start of each frame).
    void Dispatch();
    bool BackKeyReleasedThisFrame() const { return backThisFrame_; }
    // Whether any pointer, or pointer `pointerId`, is pressed now.
    bool IsPointerDown() const { return !gestures_.empty(); }
    bool IsPointerDown(int pointerId) const { return gestures_.count(pointerId) > 0; }
    // Whether a pointer pressed on `root` or inside it is still down.
    bool IsPressedUnder(const Node& root) const;
    // Whether a pointer other than `pointerId` drags `handler` now.
    bool IsDraggedByAnotherPointer(const IDragHandler& handler, int pointerId) const;
    // Ends, now, the gestures pressed on `root` or inside it: a drag gets its end at the pointer's
    // last position, a press gives no click.
    void EndGesturesUnder(const Node& root);
    // Ends every gesture so.
    void EndAllGestures();
    // The topmost raycast target under a screen point, or null.
    Node* HitTest(Vec2 position) const;
    // Whether a button can be pressed now (its flag, its node active, its canvas groups).
    static bool IsClickable(const Node& node);

    int dragThreshold = 10;  // pixels

private:
    enum class Kind { Down, Move, Up, Wheel, Back, Background, Foreground };
    struct RawEvent {
        Kind kind;
        Vec2 position;
        Vec2 delta;
        int pointerId;
    };
    struct Gesture {
        PointerEventData data;
        Node* pressButton = nullptr;
        IDragHandler* candidate = nullptr;
        Vec2 last;
        // Nodes and handlers may be destroyed during a gesture; these tell when.
        std::weak_ptr<const void> pressButtonAlive, candidateAlive, pressNodeAlive;
        // A handler of this gesture is running; an end that comes meanwhile waits for it.
        bool inHandler = false;
        bool ended = false;
        bool endPending = false;
    };
    static void Forget(Gesture& g);
    // Calls `call` with the gesture's drag target, then delivers an end that came meanwhile.
    void CallHandler(Gesture& g, void (IDragHandler::*call)(PointerEventData&));
    // Ends a gesture that has left the map: the drag's end, no click.
    void EndLost(Gesture& g);
    // A button shows pressed while any gesture holds it.
    void RefreshPressed(Node* button) const;
    void HandleDown(const RawEvent& e);
    void HandleMove(const RawEvent& e);
    void HandleUp(const RawEvent& e);
    void HandleWheel(const RawEvent& e);
    static bool PressedUnder(const Gesture& g, const Node& root);

    Runtime& runtime_;
    std::deque<RawEvent> queue_;
    // Shared, so a gesture outlives its removal while one of its handlers runs.
    std::map<int, std::shared_ptr<Gesture>> gestures_;
    bool backThisFrame_ = false;
};

}  // namespace sc
