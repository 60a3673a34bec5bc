// SPDX-License-Identifier: Apache-2.0
#pragma once
// Input port: what a window host reports of the user's gestures, keys and screen, in screen pixels
// with y up, and whether the app is in the foreground. The runtime's input system is behind it;
// the host that owns the window feeds it. Each pointer (the mouse, every finger) has an id of its
// own for as long as it is pressed.

#include "base/Types.h"

namespace sc {

class IInputSink {
public:
    virtual ~IInputSink() = default;
    virtual void PointerDown(Vec2 position, int pointerId) = 0;
    virtual void PointerMove(Vec2 position, int pointerId) = 0;
    virtual void PointerUp(Vec2 position, int pointerId) = 0;
    virtual void Wheel(Vec2 position, Vec2 delta) = 0;
    virtual void BackKey() = 0;
    // The drawing surface changed size (a rotation, a resized window).
    virtual void ScreenResized(int width, int height) = 0;
    // The user left the app (its window lost focus, was minimised or hidden; on a phone, the app
    // went to the background), and came back. Pointers pressed before leaving have no release.
    virtual void WentToBackground() = 0;
    virtual void CameToForeground() = 0;
};

}  // namespace sc
