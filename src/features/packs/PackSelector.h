// SPDX-License-Identifier: Apache-2.0
#pragma once
// PackSelector: the pack screen's looping carousel. It builds one pack model per pack number from
// the catalogue when it starts, serves as the carousel's data source, and follows its snaps: the
// snapped pack becomes the current pack and the screen background shows that pack's background.
// While the carousel moves, the start button cannot be pressed.

#include <vector>

#include "engine/automation/PartViews.h"
#include "engine/scene/Component.h"
#include "engine/widgets/Carousel.h"
#include "features/catalogue/ModelPack.h"

namespace sc {

class Pack;
class ScrollRect;
class SoundCardDeck;
class SoundCardApplicationManager;

class PackSelector : public Component, public ICarouselDataSource {
public:
    static constexpr const char* kTypeName = "PackSelector";
    static constexpr float kCellSize = 529;

    PackSelector();

    Carousel* scroller = nullptr;
    CarouselCellTemplate cellViewTemplate;
    Node* buttonStart = nullptr;
    SoundCardDeck* deck = nullptr;
    ScrollRect* scrollRect = nullptr;
    std::vector<ModelPack> list;
    Pack* currentPack = nullptr;
    Node* backgroundImage = nullptr;
    int currentIndex = 0;
    SoundCardApplicationManager* applicationManager = nullptr;
    Node* buttonSlideLeft = nullptr;
    Node* buttonSlideRight = nullptr;

    void Start() override;

    int GetNumberOfCells(Carousel& scroller) override;
    float GetCellViewSize(Carousel& scroller, int dataIndex) override;
    CarouselCell* GetCellView(Carousel& scroller, int dataIndex, int cellIndex) override;

    void OnScrollingChanged(Carousel& scroller, bool scrolling);
    void OnScrollerSnapped(Carousel& scroller, int cellIndex, int dataIndex,
                           CarouselCell* cellView);
    void SlideLeft();
    void SlideRight();

private:
    CellTemplateView cellViewTemplateView_{cellViewTemplate};
};

}  // namespace sc
