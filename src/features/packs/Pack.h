// SPDX-License-Identifier: Apache-2.0
#pragma once
// Pack: the pack carousel's cell view for one pack; shows the pack's picture.

#include "engine/widgets/CarouselCell.h"
#include "features/catalogue/ModelPack.h"

namespace sc {

class PackSelector;
class ScrollRect;

class Pack : public CarouselCell {
public:
    Pack();

    PackSelector* selector = nullptr;
    ScrollRect* parentScrollRect = nullptr;
    const ModelPack* model = nullptr;
    Node* image = nullptr;  // set in the template

    // Binds the cell to a pack model; `index` is not used.
    void Init(PackSelector& parent, const ModelPack& packModel, int index);
};

}  // namespace sc
