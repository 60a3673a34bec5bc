// SPDX-License-Identifier: Apache-2.0
#pragma once
// The engine demo scene: a button that counts taps, a square that follows a drag, and a label with
// Korean text that pulses. It shows the runtime working end to end without any product content.

#include <string>

#include "engine/input/EventSystem.h"
#include "engine/scene/Component.h"

namespace sc {

class Runtime;

class DemoController : public Component {
public:
    static constexpr const char* kTypeName = "Demo";

    DemoController();
    void Start() override;

    Node* button = nullptr;
    Node* buttonLabel = nullptr;
    Node* square = nullptr;
    Node* title = nullptr;
    int taps = 0;

    void OnClickButton();
};

// Moves its node with the pointer during a drag.
class DemoDraggable : public Component, public IDragHandler {
public:
    static constexpr const char* kTypeName = "DemoDraggable";
    DemoDraggable();
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    bool isDragging = false;
};

// Builds the demo scene into the runtime.
void BuildDemoScene(Runtime& runtime);

}  // namespace sc
