// SPDX-License-Identifier: Apache-2.0
#pragma once
// PinToSafeArea: keeps a UI element inside the screen's safe area, the part of the screen that
// no notch, cut-out or system bar covers. Each frame it reads the safe area and, when it has
// changed, sets the element's corner offsets from its anchors to the insets, converted from
// screen pixels to layout units. The element is expected to stretch between its anchors.
//
// The element stays centred on the screen: the larger of the left and right insets is taken on
// both sides, and the larger of the bottom and top ones at both ends. A notch on one side then
// moves both edges in, and what is centred on a pinned screen (a pack, the start button, the
// docked card) lines up with what is centred on the whole screen (the clip, the stars, the
// dialogs), as people see the middle of the device.

#include <functional>
#include <memory>

#include "base/Types.h"
#include "engine/reflect/Reflectable.h"
#include "engine/scene/Component.h"

namespace sc {

class IDevice;

class PinToSafeArea : public Component {
public:
    static constexpr const char* kTypeName = "PinToSafeArea";

    explicit PinToSafeArea(IDevice& device);
    ~PinToSafeArea() override;

    // The safe area last applied, in screen pixels from the lower-left corner; zero at creation.
    RectF lastSafeArea{};
    // The nearest UI rectangle at or above the element: the element's own.
    Node* parentRectTransform = nullptr;

    void Start() override;
    void Update() override;
    void ApplySafeArea();

private:
    // `.x`, `.y`, `.width`, `.height` (or `.x`, `.y` of a point) for the automation.
    class View : public Reflectable {
    public:
        View(std::function<RectF()> read, bool isPoint);
    };
    IDevice& device_;
    std::unique_ptr<View> lastSafeAreaView_;
    std::unique_ptr<View> offsetMinView_;
    std::unique_ptr<View> offsetMaxView_;
};

}  // namespace sc
