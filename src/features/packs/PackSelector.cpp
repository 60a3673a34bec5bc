// SPDX-License-Identifier: Apache-2.0
#include "features/packs/PackSelector.h"

#include "base/Log.h"
#include "core/AtlasManager.h"
#include "engine/scene/Node.h"
#include "engine/widgets/ScrollRect.h"
#include "features/catalogue/PackBuilder.h"
#include "features/deck/SoundCardDeck.h"
#include "features/packs/Pack.h"
#include "features/shell/SoundCardApplicationManager.h"

namespace sc {

PackSelector::PackSelector() {
    ExposeField("buttonStart", &buttonStart);
    ExposeField("backgroundImage", &backgroundImage);
    ExposeField("currentIndex", &currentIndex);
    ExposeField("buttonSlideLeft", &buttonSlideLeft);
    ExposeField("buttonSlideRight", &buttonSlideRight);
    Expose("currentPack",
           [this] { return FieldValue{static_cast<const Reflectable*>(currentPack)}; });
    Expose("packCount", [this] { return FieldValue{static_cast<double>(list.size())}; });
    // An index outside the list answers with an empty value instead of reading past its end.
    ExposeIndexed("list", [this](int i) -> FieldValue {
        if (i < 0 || i >= static_cast<int>(list.size())) return {};
        return FieldValue{static_cast<const Reflectable*>(&list[i])};
    });
    Expose("scroller", [this] { return FieldValue{static_cast<const Reflectable*>(scroller)}; });
    Expose("cellViewTemplate", [this] { return ViewOf(cellViewTemplateView_, this); });
    ExposeField("deck", &deck);
    ExposeField("scrollRect", &scrollRect);
    ExposeField("applicationManager", &applicationManager);
}

// Setup order matters: the snap and scrolling handlers and the pack list are in place before
// ReloadData, because the carousel takes its cell count and cells from this object. The scroller,
// the application manager and its catalogue are used without a null check, so they must be set
// before this runs.
void PackSelector::Start() {
    scroller->SetDelegate(this);
    scroller->scrollerSnapped = [this](Carousel& s, int c, int d, CarouselCell* v) {
        OnScrollerSnapped(s, c, d, v);
    };
    scroller->scrollerScrollingChanged = [this](Carousel& s, bool moving) {
        OnScrollingChanged(s, moving);
    };
    scroller->loop = true;

    list = BuildPackModels(*applicationManager->souncCardData);
    for (const ModelPack& m : list) log::Info("{}", m.preFix);

    scroller->ReloadData(0);
    scrollRect = &scroller->GetScrollRect();
}

int PackSelector::GetNumberOfCells(Carousel&) {
    return static_cast<int>(list.size());
}

float PackSelector::GetCellViewSize(Carousel&, int) {
    return kCellSize;
}

CarouselCell* PackSelector::GetCellView(Carousel& s, int dataIndex, int) {
    // The cast is unchecked, so the cell template has to produce Pack cells.
    auto* cell = static_cast<Pack*>(&s.GetCellView(cellViewTemplate));
    cell->Init(*this, list[dataIndex], dataIndex);
    // Binding pack 0 gives currentPack a value without waiting for a snap, matching currentIndex,
    // which starts at 0. Later snaps replace it.
    if (dataIndex == 0) currentPack = cell;
    return cell;
}

// Only the start of a movement is handled here. The end is left to OnScrollerSnapped, which
// enables the button once currentIndex and currentPack name the pack that was reached.
void PackSelector::OnScrollingChanged(Carousel&, bool scrolling) {
    if (scrolling && buttonStart) buttonStart->button->interactable = false;
}

void PackSelector::OnScrollerSnapped(Carousel&, int, int dataIndex, CarouselCell* cellView) {
    // Without a cell there is no pack to make current, so the selection, background and button
    // stay as they are.
    if (!cellView) return;
    const ModelPack& model = list[dataIndex];
    auto* pack = static_cast<Pack*>(cellView);
    if (backgroundImage && backgroundImage->image) {
        backgroundImage->image->sprite = AtlasManager::CardSprite(model.cardBGName);
    }
    currentIndex = dataIndex;
    currentPack = pack;
    if (buttonStart) buttonStart->button->interactable = true;
}

// Moves the carousel only; currentIndex and currentPack change when the snap is reported.
void PackSelector::SlideLeft() {
    scroller->Snap(-1);
}

void PackSelector::SlideRight() {
    scroller->Snap(+1);
}

}  // namespace sc
