// SPDX-License-Identifier: Apache-2.0
#pragma once
// Carousel: a horizontal, snapping, optionally looping list that recycles its cell views. A data
// source gives the cell count, each cell's size along the axis and the cell view for a data index;
// only the cells in view plus a margin exist. It reports when it starts or stops moving and when
// it has snapped (the snap position is the viewport's centre).
//
// Moving means: the content moved during a drag, inertia is carrying it, or a snap is running.
// When a snap ends, "stopped" is reported before "snapped".

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRef.h"
#include "engine/widgets/CarouselCell.h"

namespace sc {

class Carousel;
class ScrollRect;

class ICarouselDataSource {
public:
    virtual ~ICarouselDataSource() = default;
    virtual int GetNumberOfCells(Carousel& scroller) = 0;
    virtual float GetCellViewSize(Carousel& scroller, int dataIndex) = 0;
    virtual CarouselCell* GetCellView(Carousel& scroller, int dataIndex, int cellIndex) = 0;
};

// Makes a new cell view under `content`.
struct CarouselCellTemplate {
    std::string identifier;
    std::function<CarouselCell&(Node& content)> create;
};

class Carousel : public Component {
public:
    Carousel();

    // Settings.
    bool loop = false;
    bool snapping = true;
    float spacing = 0;
    float snapVelocityThreshold = 300;  // layout units per second below which a fling snaps
    float snapTweenTime = 0.3f;
    Ease snapEase = Ease::OutQuad;
    float extraMargin = 200;  // cells this far outside the viewport still exist

    // Notifications.
    std::function<void(Carousel&, int cellIndex, int dataIndex, CarouselCell* cellView)>
        scrollerSnapped;
    std::function<void(Carousel&, bool scrolling)> scrollerScrollingChanged;

    // Setting the data source reloads the list on the carousel's next update, unless reloaded
    // first.
    void SetDelegate(ICarouselDataSource* source);
    ICarouselDataSource* Delegate() const { return delegate_; }

    // Asks the data source again and places the list at `scrollPositionFactor` (0: the first cell
    // at the snap position, 1: the last).
    void ReloadData(float scrollPositionFactor = 0);
    // A recycled cell of the template, or a new one.
    CarouselCell& GetCellView(const CarouselCellTemplate& cellTemplate);
    // Snaps to the neighbour in `direction` (-1 or +1). Ignored while touched or while snapping.
    void Snap(int direction);

    ScrollRect& GetScrollRect() const { return *scrollRect_; }
    Node& Content() const { return *content_; }
    bool IsScrolling() const { return scrolling_; }
    bool IsSnapping() const { return tweening_; }
    int NumberOfCells() const { return count_; }
    // The visible cell views, in row order.
    std::vector<CarouselCell*> ActiveCells() const;
    // The visible cell showing `dataIndex` nearest to the snap position, or null.
    CarouselCell* CellForDataIndex(int dataIndex) const;
    // The row position (cell index) nearest to the snap position.
    int NearestCellIndex() const;
    int DataIndexFor(int cellIndex) const;

    void Create() override;
    void Update() override;

private:
    float Stride(int dataIndex);
    float CellStart(int cellIndex);
    float CellCentre(int cellIndex) { return CellStart(cellIndex) + Size(cellIndex) / 2; }
    float Size(int cellIndex) { return sizes_.empty() ? 0 : sizes_[DataIndexFor(cellIndex)]; }
    float ViewWidth() const;
    // The lowest cell index (in the endless row) whose cell ends at or after `x`; O(log n).
    int FirstCellEndingAtOrAfter(float x) const;
    float ScrollForCentre(float centre) const { return centre - ViewWidth() / 2; }
    void ClampPosition();
    void Layout();
    void Recycle(CarouselCell* cell);
    void SetScrolling(bool scrolling);
    void SnapTo(int cellIndex);
    void OnDragEnded();

    ICarouselDataSource* delegate_ = nullptr;
    bool reloadPending_ = false;
    ScrollRect* scrollRect_ = nullptr;
    Node* content_ = nullptr;
    int count_ = 0;
    std::vector<float> sizes_;
    std::vector<float> starts_;  // start of each data cell within one pass of the list
    std::vector<float> ends_;    // and its end, rising with the index
    float passLength_ = 0;
    std::map<int, CarouselCell*> active_;  // by cell index
    std::map<std::string, std::vector<CarouselCell*>> recycled_;
    std::map<const CarouselCell*, std::string> identifiers_;
    bool scrolling_ = false;
    bool tweening_ = false;
    float lastPosition_ = 0;
    TweenRef snapTween_;
    float tweenValue_ = 0;
};

}  // namespace sc
