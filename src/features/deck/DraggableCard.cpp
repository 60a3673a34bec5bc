// SPDX-License-Identifier: Apache-2.0
#include "features/deck/DraggableCard.h"

#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/ScrollRect.h"

namespace sc {

// Each drag event is judged afresh, so one gesture can both scroll the view and shift the card;
// the view gets begin and end either way.
DraggableCard::DraggableCard() {
    ExposeField("scollRect", &scollRect);
}

void DraggableCard::OnBeginDrag(PointerEventData& e) {
    if (scollRect) scollRect->OnBeginDrag(e);
}

void DraggableCard::OnScroll(PointerEventData& e) {
    if (scollRect) scollRect->OnScroll(e);
}

void DraggableCard::OnDrag(PointerEventData& e) {
    // A delta of (5, -3) scrolls the view; (3, -3) is a tie and moves the card down by 3, as does
    // any delta when scollRect is null.
    if (std::fabs(e.delta.x) > std::fabs(e.delta.y) && scollRect) {
        scollRect->OnDrag(e);
        return;
    }
    Node& n = GetNode();
    const Vec3 w = n.WorldPosition();
    n.SetWorldPosition({w.x, w.y + e.delta.y, w.z});
}

void DraggableCard::OnEndDrag(PointerEventData& e) {
    if (scollRect) scollRect->OnEndDrag(e);
    if (e.position.y >= 0)
        GetRuntime()
            .Tweens()
            .LocalMoveY(GetNode(), kRestY, kReturnSeconds)
            .SetEase(Ease::OutElastic);
}

}  // namespace sc
