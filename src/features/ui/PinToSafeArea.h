// SPDX-License-Identifier: Apache-2.0
#pragma once
// PinToSafeArea: keeps a UI element inside the screen's safe area, the part of the screen that
// no notch, cut-out or system bar covers. Each frame it reads the safe area and, when it has
// changed, sets the element's corner offsets from its anchors to the four insets, converted from
// screen pixels to layout units. The element is expected to stretch between its anchors.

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
