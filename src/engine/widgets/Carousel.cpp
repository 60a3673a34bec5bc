// SPDX-License-Identifier: Apache-2.0
#include "engine/widgets/Carousel.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/ScrollRect.h"

namespace sc {
namespace {
// Keeps a row of cells positioned along x and creates views only near the viewport. ReloadData
// measures the cells into the starts and ends of one pass, and a cell index, negative or past the
// end when looping, resolves to a pass plus a data index through this modulo: Mod(-1, 3) is 2,
// where plain % gives -1. On each Update inertia or a snap tween moves the ScrollRect's position,
// the moving state is reported on change, and Layout swaps cells through the pools. Create has to
// run before anything that scrolls or reloads.
int Mod(int a, int n) {
    return n > 0 ? ((a % n) + n) % n : 0;
}
}  // namespace

Carousel::Carousel() {
    ExposeField("loop", &loop);
    Expose("isScrolling", [this] { return FieldValue{scrolling_}; });
    Expose("isSnapping", [this] { return FieldValue{tweening_}; });
    Expose("cellCount", [this] { return FieldValue{static_cast<double>(count_)}; });
    Expose("activeCellCount", [this] { return FieldValue{static_cast<double>(active_.size())}; });
    Expose("nearestCellIndex",
           [this] { return FieldValue{static_cast<double>(NearestCellIndex())}; });
    Expose("position", [this] {
        return FieldValue{static_cast<double>(scrollRect_ ? scrollRect_->position : 0)};
    });
}

void Carousel::Create() {
    Node& n = GetNode();
    scrollRect_ = n.GetComponent<ScrollRect>();
    if (!scrollRect_) scrollRect_ = &n.AddComponent<ScrollRect>();
    scrollRect_->onEndDrag = [this] { OnDragEnded(); };
    scrollRect_->onBeginDrag = [this] {
        // A drag that starts during a snap takes the row over. Kill does not run the tween's
        // completion, so tweening_ is cleared here. scrolling_ stays true, which lets the end of
        // the drag snap again.
        if (tweening_) {
            snapTween_.Kill();
            tweening_ = false;
        }
    };
    content_ = &n.CreateChild("Content");
    content_->StretchToParent();
}

void Carousel::SetDelegate(ICarouselDataSource* source) {
    delegate_ = source;
    // ReloadData clears this flag, so an explicit reload before the next update is not repeated
    // with Update's factor of 0.
    reloadPending_ = true;
}

float Carousel::ViewWidth() const {
    return GetNode().RectSize().x;
}

float Carousel::CellStart(int cellIndex) {
    if (count_ == 0) return 0;
    // Floor, not integer division, keeps negative indices in order. Three cells of 100 with
    // spacing 20 start at 0, 120 and 240 in a pass of 360; index -1 is pass -1, so it starts at
    // -360 + 240 = -120.
    const int pass = static_cast<int>(std::floor(static_cast<double>(cellIndex) / count_));
    return pass * passLength_ + starts_[Mod(cellIndex, count_)];
}

int Carousel::DataIndexFor(int cellIndex) const {
    return Mod(cellIndex, count_);
}

void Carousel::ReloadData(float factor) {
    reloadPending_ = false;
    // The same data index may now mean another item, so every cell goes back to its pool and
    // Layout asks the data source for all of them again.
    for (auto& [index, cell] : std::map<int, CarouselCell*>(active_)) Recycle(cell);
    active_.clear();
    count_ = delegate_ ? std::max(0, delegate_->GetNumberOfCells(*this)) : 0;
    sizes_.assign(count_, 0);
    starts_.assign(count_, 0);
    ends_.assign(count_, 0);
    float x = 0;
    for (int i = 0; i < count_; ++i) {
        sizes_[i] = delegate_->GetCellViewSize(*this, i);
        starts_[i] = x;
        ends_[i] = x + sizes_[i];
        // Spacing follows the last cell too, so when looping the next pass begins one gap after
        // it.
        x += sizes_[i] + spacing;
    }
    passLength_ = x;
    if (tweening_) {
        snapTween_.Kill();
        tweening_ = false;
    }
    scrollRect_->StopMovement();
    if (count_ > 0) {
        const float first = ScrollForCentre(CellCentre(0));
        const float last = ScrollForCentre(CellCentre(count_ - 1));
        // Three cells of 100 with spacing 20 and a factor of 1 move a looping row 360 * 2 / 3 =
        // 240 past the first cell, which is the centre of the third.
        scrollRect_->position =
            loop ? first + std::clamp(factor, 0.0f, 1.0f) * passLength_ * (count_ - 1) / count_
                 : first + std::clamp(factor, 0.0f, 1.0f) * (last - first);
    } else {
        scrollRect_->position = 0;
    }
    // The jump made here must not count as movement in the next Update.
    lastPosition_ = scrollRect_->position;
    Layout();
}

CarouselCell& Carousel::GetCellView(const CarouselCellTemplate& cellTemplate) {
    auto& pool = recycled_[cellTemplate.identifier];
    CarouselCell* cell = nullptr;
    if (!pool.empty()) {
        cell = pool.back();
        pool.pop_back();
    } else {
        cell = &cellTemplate.create(*content_);
        // Recycle receives just the cell, so its template is noted here to find the right pool
        // later. A pooled cell comes back with whatever its last item left on it.
        identifiers_[cell] = cellTemplate.identifier;
    }
    cell->GetNode().SetActive(true);
    return *cell;
}

void Carousel::Recycle(CarouselCell* cell) {
    cell->GetNode().SetActive(false);
    recycled_[identifiers_[cell]].push_back(cell);
}

void Carousel::ClampPosition() {
    if (loop || count_ == 0) return;
    const float lo = ScrollForCentre(CellCentre(0));
    const float hi = ScrollForCentre(CellCentre(count_ - 1));
    if (scrollRect_->position < lo || scrollRect_->position > hi) {
        scrollRect_->position = std::clamp(scrollRect_->position, lo, hi);
        // During a drag the position alone is held at the limit. Otherwise the inertia is stopped
        // as well, so it does not keep pushing past the end.
        if (!scrollRect_->IsDragging()) scrollRect_->StopMovement();
    }
}

int Carousel::FirstCellEndingAtOrAfter(float x) const {
    // Callers rule out a zero passLength_ first, since it divides here. With ends 100, 220, 340
    // and a pass of 360, x = -50 is pass -1 at offset 310, so i is 2 and the result is -3 + 2 =
    // -1, the cell spanning -120 to -20.
    const int pass = static_cast<int>(std::floor(static_cast<double>(x) / passLength_));
    const float offset = x - static_cast<float>(pass) * passLength_;
    // Index count_ is the first cell of the next pass.
    const int i =
        static_cast<int>(std::lower_bound(ends_.begin(), ends_.end(), offset) - ends_.begin());
    return pass * count_ + i;
}

void Carousel::Layout() {
    if (count_ == 0 || passLength_ <= 0) return;
    const float view = ViewWidth();
    const float from = scrollRect_->position - extraMargin;
    const float to = scrollRect_->position + view + extraMargin;
    // The first cell whose end is past `from`; the steps only absorb float rounding at a pass edge.
    int first = FirstCellEndingAtOrAfter(from);
    while (CellStart(first) + Size(first) < from) ++first;
    while (first > INT32_MIN / 2 && CellStart(first - 1) + Size(first - 1) >= from) --first;
    // When looping, a short list repeats to fill the range. With the three cells above, a view of
    // 300, a margin of 200 and position 0, the range -200 to 500 takes cells -2 to 4, so one item
    // can have several views.
    int last = first;
    while (CellStart(last + 1) <= to) ++last;
    if (!loop) {
        first = std::max(first, 0);
        last = std::min(last, count_ - 1);
    }
    // Recycle cells that left the range, then make the ones that entered it.
    for (auto it = active_.begin(); it != active_.end();) {
        // Leaving cells go to the pool first, so GetCellView can hand them out again below instead
        // of creating more.
        if (it->first < first || it->first > last) {
            Recycle(it->second);
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
    const float viewCentre = scrollRect_->position + view / 2;
    for (int i = first; i <= last; ++i) {
        CarouselCell* cell = nullptr;
        if (auto it = active_.find(i); it != active_.end()) {
            cell = it->second;
        } else {
            cell = delegate_->GetCellView(*this, DataIndexFor(i), i);
            // A null cell leaves a gap and is not stored, so the data source is asked for it again
            // on the next Layout.
            if (!cell) continue;
            active_[i] = cell;
        }
        cell->dataIndex = DataIndexFor(i);
        cell->cellIndex = i;
        Node& node = cell->GetNode();
        const Vec3 lp = node.LocalPosition();
        // x is measured from the viewport's centre: at position 20 in a view of 300, the cell
        // centred on 170 gets 0.
        node.SetLocalPosition({CellCentre(i) - viewCentre, lp.y, lp.z});
        // Only the x of the layout is the carousel's; the cell keeps its own y (a card being
        // pulled).
    }
}

std::vector<CarouselCell*> Carousel::ActiveCells() const {
    std::vector<CarouselCell*> out;
    for (const auto& [i, c] : active_) out.push_back(c);
    return out;
}

int Carousel::NearestCellIndex() const {
    auto* self = const_cast<Carousel*>(this);
    if (count_ == 0 || passLength_ <= 0) return 0;
    const float centre = scrollRect_->position + ViewWidth() / 2;
    // Centres rise with the index: the nearest is the cell reaching the centre or a neighbour.
    const int k = FirstCellEndingAtOrAfter(centre);
    int best = k;
    float bestDist = 1e30f;
    for (int i = k - 1; i <= k + 1; ++i) {
        const float d = std::fabs(self->CellCentre(i) - centre);
        // On a tie the lower index wins, because the comparison is strict.
        if (d < bestDist) bestDist = d, best = i;
    }
    if (!loop) best = std::clamp(best, 0, count_ - 1);
    return best;
}

CarouselCell* Carousel::CellForDataIndex(int dataIndex) const {
    CarouselCell* best = nullptr;
    const int nearest = NearestCellIndex();
    int bestDist = INT32_MAX;
    for (const auto& [i, c] : active_) {
        if (c->dataIndex != dataIndex) continue;
        if (std::abs(i - nearest) < bestDist) bestDist = std::abs(i - nearest), best = c;
    }
    return best;
}

void Carousel::SetScrolling(bool scrolling) {
    if (scrolling == scrolling_) return;
    // Stored before the callback runs, so a listener that reads IsScrolling sees the new state.
    scrolling_ = scrolling;
    if (scrollerScrollingChanged) scrollerScrollingChanged(*this, scrolling);
}

void Carousel::SnapTo(int cellIndex) {
    if (!loop) cellIndex = std::clamp(cellIndex, 0, std::max(0, count_ - 1));
    const float target = ScrollForCentre(CellCentre(cellIndex));
    scrollRect_->StopMovement();
    // Set before the report below, so a listener that calls Snap from it is ignored instead of
    // starting a second tween.
    tweening_ = true;
    SetScrolling(true);
    tweenValue_ = scrollRect_->position;
    ScrollRect* sr = scrollRect_;
    snapTween_ = GetRuntime()
                     .Tweens()
                     .Float(
                         this, [sr] { return sr->position; }, [sr](float v) { sr->position = v; },
                         target, snapTweenTime, this)
                     .SetEase(snapEase)
                     .OnComplete([this, cellIndex] {
                         // The order matters. tweening_ is cleared first so a listener may snap
                         // again, Layout makes sure the target's view is placed, and lastPosition_
                         // keeps the tween's final step from being reported as new movement. A
                         // killed snap never gets here, so it reports no snapped event.
                         tweening_ = false;
                         Layout();
                         lastPosition_ = scrollRect_->position;
                         SetScrolling(false);
                         auto it = active_.find(cellIndex);
                         CarouselCell* cell = it == active_.end() ? nullptr : it->second;
                         if (scrollerSnapped)
                             scrollerSnapped(*this, cellIndex, DataIndexFor(cellIndex), cell);
                     });
}

void Carousel::Snap(int direction) {
    // A finger on the row holds it; one resting elsewhere (a thumb on the screen's edge) does not.
    if (count_ == 0 || tweening_ || scrollRect_->IsDragging() ||
        GetRuntime().Input().IsPressedUnder(GetNode()))
        return;
    // A direction of 0 counts as +1. Without looping SnapTo clamps the index, so a step past the
    // last cell snaps to the last cell again.
    SnapTo(NearestCellIndex() + (direction < 0 ? -1 : 1));
}

void Carousel::OnDragEnded() {
    // A gesture that never moved the row (a vertical pull on a card) leaves it where it rests.
    if (!snapping || count_ == 0 || !scrolling_) return;
    // A faster release is left to Update, which snaps once inertia has slowed below the threshold.
    if (std::fabs(scrollRect_->velocity) < snapVelocityThreshold) SnapTo(NearestCellIndex());
}

void Carousel::Update() {
    if (reloadPending_) ReloadData(0);
    if (!tweening_) {
        const bool moved = scrollRect_->StepInertia(GetRuntime().GetClock().DeltaTime());
        (void)moved;
        ClampPosition();
        // scrolling_ is false after a finished snap, so a resting row does not start a new snap
        // every frame.
        if (snapping && !scrollRect_->IsDragging() && scrolling_ &&
            std::fabs(scrollRect_->velocity) < snapVelocityThreshold) {
            SnapTo(NearestCellIndex());
        }
    }
    const bool movedThisFrame = std::fabs(scrollRect_->position - lastPosition_) > 1e-4f;
    lastPosition_ = scrollRect_->position;
    if (!tweening_) {
        if (movedThisFrame || scrollRect_->velocity != 0) {
            SetScrolling(true);
        } else if (!scrollRect_->IsDragging()) {
            // A finger holding the row still keeps the state as scrolling until it lifts.
            SetScrolling(false);
        }
    }
    Layout();
}

}  // namespace sc
