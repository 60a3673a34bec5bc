// SPDX-License-Identifier: Apache-2.0
// One frame of the deck's card carousel while a finger drags the row back and forth over its first
// cards: the runtime, a non-looping carousel laid out like the deck's (529-unit cells in a
// 1920-wide view) and a data source of N simple cells. The work per frame should depend on the
// cells in view, not on N: compare the medians for N = 10 and N = 10,000 (aim: a ratio below 1.5).

#include <benchmark/benchmark.h>

#include "engine/input/EventSystem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/CarouselCell.h"
#include "engine/widgets/ScrollRect.h"

namespace sc {
namespace {

constexpr float kCellSize = 529;
constexpr float kSweep = 2000;  // layout units dragged each way (about four cells)
constexpr float kStep = 24;     // pixels per frame, a brisk swipe

class BenchCard : public CarouselCell {
public:
    Node* picture = nullptr;
};

class BenchDeck : public ICarouselDataSource {
public:
    explicit BenchDeck(int count) : count_(count) {
        cellTemplate_ = {"BenchCard", [](Node& content) -> CarouselCell& {
                             Node& cell = content.CreateChild("card");
                             cell.SetSize(kCellSize, 390);
                             cell.SetLocalPosition({0, 145, 0});
                             Node& picture = cell.CreateChild("image");
                             picture.SetSize(300, 390);
                             picture.AddImage();
                             auto& card = cell.AddComponent<BenchCard>();
                             card.picture = &picture;
                             return card;
                         }};
    }
    int GetNumberOfCells(Carousel&) override { return count_; }
    float GetCellViewSize(Carousel&, int) override { return kCellSize; }
    CarouselCell* GetCellView(Carousel& scroller, int dataIndex, int) override {
        auto& card = static_cast<BenchCard&>(scroller.GetCellView(cellTemplate_));
        // Stands in for the deck's rebinding of a cell to its card.
        const float shade = static_cast<float>(dataIndex % 7) / 7.0f;
        card.picture->image->color = {1, shade, shade, 1};
        return &card;
    }

private:
    int count_;
    CarouselCellTemplate cellTemplate_;
};

void BM_DeckCarouselScrollFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Runtime rt{{.screenWidth = 1920, .screenHeight = 1080}};
    Node& canvas = rt.CreateRoot("canvas");
    canvas.AddCanvas();
    Node& scrollerNode = canvas.CreateChild("scroller");
    scrollerNode.anchorMin = {0, 0.5f};
    scrollerNode.anchorMax = {1, 0.5f};
    scrollerNode.sizeDelta = {0, 900};
    auto& carousel = scrollerNode.AddComponent<Carousel>();
    carousel.loop = false;
    BenchDeck deck(count);
    carousel.SetDelegate(&deck);
    rt.RunFrame();  // the carousel loads at its start, as the deck does when a pack opens

    ScrollRect& scroll = carousel.GetScrollRect();
    PointerEventData drag;
    scroll.OnBeginDrag(drag);
    float dragged = 0;
    float direction = 1;
    for (auto _ : state) {
        drag.delta = {-direction * kStep, 0};
        scroll.OnDrag(drag);
        dragged += kStep;
        if (dragged >= kSweep) dragged = 0, direction = -direction;
        rt.RunFrame();
    }
    state.counters["cells"] = static_cast<double>(carousel.ActiveCells().size());
}
BENCHMARK(BM_DeckCarouselScrollFrame)
    ->Arg(10)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sc
