// SPDX-License-Identifier: Apache-2.0
#pragma once
// The runtime behind the input port: a window host's gestures, keys and screen size go to the
// runtime's input system and screen, and leaving the app goes to the components through it.

#include "engine/scene/Runtime.h"
#include "ports/Input.h"

namespace sc {

class RuntimeInput final : public IInputSink {
public:
    explicit RuntimeInput(Runtime& runtime) : runtime_(runtime) {}
    void PointerDown(Vec2 p, int id) override { runtime_.Input().PointerDown(p, id); }
    void PointerMove(Vec2 p, int id) override { runtime_.Input().PointerMove(p, id); }
    void PointerUp(Vec2 p, int id) override { runtime_.Input().PointerUp(p, id); }
    void Wheel(Vec2 p, Vec2 delta) override { runtime_.Input().Wheel(p, delta); }
    void BackKey() override { runtime_.Input().BackKey(); }
    void ScreenResized(int w, int h) override { runtime_.SetScreenSize(w, h); }
    void WentToBackground() override { runtime_.Input().WentToBackground(); }
    void CameToForeground() override { runtime_.Input().CameToForeground(); }

private:
    Runtime& runtime_;
};

}  // namespace sc
