// SPDX-License-Identifier: Apache-2.0
#pragma once
// VisualizerScript: the sing-along voice display, a row of coloured bars whose heights follow the
// lowest bins of an audio source's spectrum. The bars are copies of a template, made once at
// first-frame set-up as children of this node; every fixed step re-sizes them (nothing is created
// or destroyed per step). It never decides whether it is seen: the deck fades its layer.
//
// Heights: target = minHeight + bin * (maxHeight - minHeight) * kGain, eased by updateSentivity / 2
// (limited to 1, so the default of 10 jumps straight to the target) and limited to
// [minHeight, maxHeight] times the canvas scale. The target itself is not scaled.

#include <vector>

#include "base/Types.h"
#include "engine/automation/PartViews.h"
#include "engine/scene/Component.h"

namespace sc {

class Canvas;
class IAudioSource;

class VisualizerScript : public Component {
public:
    static constexpr const char* kTypeName = "VisualizerScript";
    static constexpr float kGain = 5;
    static constexpr float kBarY = 80;
    // The bar size at set-up, times the canvas scale (candleWidth plays no part here).
    static constexpr float kStartWidth = 16;
    static constexpr float kStartHeight = 8;

    VisualizerScript();

    float minHeight = 15;
    float maxHeight = 425;
    float updateSentivity = 10;
    std::vector<Color> visualizerColor;  // set in the scene; bars take them in turn
    int visualizerSimples = 64;          // spectrum bins read per step, a power of two
    int candleCount = 16;
    int candleWidth = 16;
    int candlePadding = 8;
    IAudioSource* audioSource = nullptr;  // set in the scene
    Canvas* canvas = nullptr;             // set in the scene; null uses the root canvas's scale
    Node* barTemplate = nullptr;          // set in the scene: a node with a rectangle and an image
    std::vector<Node*> candles;           // one per bar once set up

    void Start() override;
    void FixedUpdate() override;

    // The bar's local x for bar `index` of `count` (integer arithmetic).
    static int BarX(int index, int count, int width, int padding);

private:
    float Scale() const;

    std::vector<float> spectrum_;
    bool spectrumErrorLogged_ = false;
    AudioSourceView audioSourceView_{
        [this] { return static_cast<const IAudioSource*>(audioSource); }};
    CanvasView canvasView_{[this] { return static_cast<const Canvas*>(canvas); }};
};

}  // namespace sc
