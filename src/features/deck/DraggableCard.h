// SPDX-License-Identifier: Apache-2.0
#pragma once
// DraggableCard: a simpler card with the same drag split and no docking. Horizontal drags and
// wheel events go to a scroll view; after a drag the card springs back to its rest height.

#include "engine/input/EventSystem.h"
#include "engine/scene/Component.h"

namespace sc {

class ScrollRect;

class DraggableCard : public Component, public IDragHandler, public IScrollHandler {
public:
    static constexpr float kRestY = -278;
    static constexpr float kReturnSeconds = 0.8f;

    DraggableCard();

    ScrollRect* scollRect = nullptr;  // may be absent

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
};

}  // namespace sc
