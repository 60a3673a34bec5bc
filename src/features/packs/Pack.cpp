// SPDX-License-Identifier: Apache-2.0
#include "features/packs/Pack.h"

#include "core/AtlasManager.h"
#include "engine/scene/Node.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/ScrollRect.h"
#include "features/packs/PackSelector.h"

namespace sc {

Pack::Pack() {
    ExposeField("selector", &selector);
    ExposeField("parentScrollRect", &parentScrollRect);
    ExposeField("image", &image);
    // The selector's pack list owns the model; null until Init has run.
    Expose("model", [this] { return FieldValue{static_cast<const Reflectable*>(model)}; });
}

// Can run again on the same cell to bind it to another pack. It keeps a pointer to the model, not
// a copy, so the selector's list must not be resized or rebuilt while cells point into it.
void Pack::Init(PackSelector& parent, const ModelPack& packModel, int) {
    selector = &parent;
    parentScrollRect = parent.scroller ? &parent.scroller->GetScrollRect() : nullptr;
    model = &packModel;
    if (image && image->image) {
        image->image->sprite = AtlasManager::CardSprite(model->cardSpriteName);
    }
}

}  // namespace sc
