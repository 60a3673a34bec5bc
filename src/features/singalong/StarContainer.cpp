// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/StarContainer.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

StarContainer::StarContainer() {
    ExposeField("background", &background);
    Expose("rootCanvas", [this] { return ViewOf(rootCanvasView_, rootCanvas); });
    Expose("blocksRaycasts",
           [this] { return rootCanvas ? FieldValue{rootCanvas->blocksRaycasts} : FieldValue{}; });
}

// Finds or adds the canvas group on first use, so RunSingMode and StopSingMode also work before
// Start has run.
CanvasGroup& StarContainer::Group() {
    if (!rootCanvas) {
        Node& node = GetNode();
        rootCanvas = node.canvasGroup ? node.canvasGroup.get() : &node.AddCanvasGroup();
    }
    return *rootCanvas;
}

void StarContainer::Start() {
    Group();
    Node& node = GetNode();
    Canvas& canvas = node.canvas ? *node.canvas : node.AddCanvas();
    canvas.sortingOrder = kSortingOrder;
    if (background) {
        Canvas& dim = background->canvas ? *background->canvas : background->AddCanvas();
        dim.sortingOrder = kDimSortingOrder;
    }
}

// Ends a fade still running before starting the next, so that quick switches of sing mode do not
// leave two fades pulling at the same alpha. Without a background image nothing is dimmed.
void StarContainer::FadeBackground(float alpha) {
    if (!background || !background->image) return;
    TweenManager& tw = GetRuntime().Tweens();
    tw.Kill(background->image.get());
    tw.Fade(*background->image, alpha, kFadeSeconds);
}

void StarContainer::RunSingMode() {
    Group().blocksRaycasts = true;
    FadeBackground(kSingAlpha);
}

// Touches reach the deck again at once, while the dim still takes half a second to clear.
void StarContainer::StopSingMode() {
    Group().blocksRaycasts = false;
    FadeBackground(0);
}

}  // namespace sc
