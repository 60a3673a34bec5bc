// SPDX-License-Identifier: Apache-2.0
#pragma once
// CarouselCell: the base of a carousel's cell views. The carousel keeps dataIndex (the item shown)
// and cellIndex (the position in the endless row) up to date, and recycles cells that leave view.

#include "engine/scene/Component.h"

namespace sc {

class CarouselCell : public Component {
public:
    CarouselCell() {
        ExposeField("dataIndex", &dataIndex);
        ExposeField("cellIndex", &cellIndex);
    }
    int dataIndex = 0;
    int cellIndex = 0;
};

}  // namespace sc
