// SPDX-License-Identifier: Apache-2.0
#include "features/ui/PinToSafeArea.h"

#include <algorithm>

#include "engine/scene/Node.h"
#include "ports/Device.h"

namespace sc {

PinToSafeArea::View::View(std::function<RectF()> read, bool isPoint) {
    Expose("x", [read] { return FieldValue{static_cast<double>(read().x)}; });
    Expose("y", [read] { return FieldValue{static_cast<double>(read().y)}; });
    if (isPoint) return;
    Expose("width", [read] { return FieldValue{static_cast<double>(read().w)}; });
    Expose("height", [read] { return FieldValue{static_cast<double>(read().h)}; });
}

PinToSafeArea::PinToSafeArea(IDevice& device)
    : device_(device),
      lastSafeAreaView_(std::make_unique<View>([this] { return lastSafeArea; }, false)),
      offsetMinView_(std::make_unique<View>(
          [this] {
              const Vec2 v = GetNode().OffsetMin();
              return RectF{v.x, v.y, 0, 0};
          },
          true)),
      offsetMaxView_(std::make_unique<View>(
          [this] {
              const Vec2 v = GetNode().OffsetMax();
              return RectF{v.x, v.y, 0, 0};
          },
          true)) {
    Expose("lastSafeArea",
           [this] { return FieldValue{static_cast<const Reflectable*>(lastSafeAreaView_.get())}; });
    ExposeField("parentRectTransform", &parentRectTransform);
    Expose("offsetMin",
           [this] { return FieldValue{static_cast<const Reflectable*>(offsetMinView_.get())}; });
    Expose("offsetMax",
           [this] { return FieldValue{static_cast<const Reflectable*>(offsetMaxView_.get())}; });
}

PinToSafeArea::~PinToSafeArea() = default;

void PinToSafeArea::Start() {
    parentRectTransform = &GetNode();
}

void PinToSafeArea::Update() {
    if (device_.SafeArea() != lastSafeArea) ApplySafeArea();
}

void PinToSafeArea::ApplySafeArea() {
    const RectF s = device_.SafeArea();
    const float w = static_cast<float>(device_.ScreenWidth());
    const float h = static_cast<float>(device_.ScreenHeight());
    if (w <= 0 || h <= 0 || !parentRectTransform) return;
    // Pixels to layout units, from the rectangle's current width: after an earlier fit that is
    // the narrowed width.
    const float k = parentRectTransform->RectSize().x / w;
    // The element keeps the screen's centre: each inset is taken on both sides of its axis, so
    // what is centred on a pinned screen lines up with the backgrounds, the clip and the dialogs,
    // which are centred on the whole screen, and the edges stay inside the safe area.
    const float sides = std::max(s.x, w - (s.x + s.w));
    const float ends = std::max(s.y, h - (s.y + s.h));
    Node& node = GetNode();
    node.SetOffsetMin({sides * k, ends * k});
    node.SetOffsetMax({-sides * k, -ends * k});
    lastSafeArea = s;
}

}  // namespace sc
