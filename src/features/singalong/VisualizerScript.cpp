// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/VisualizerScript.h"

#include <algorithm>
#include <exception>

#include "base/Log.h"
#include "engine/automation/PathResolver.h"
#include "engine/scene/Node.h"
#include "ports/Audio.h"

namespace sc {

VisualizerScript::VisualizerScript() {
    ExposeField("minHeight", &minHeight);
    ExposeField("maxHeight", &maxHeight);
    ExposeField("updateSentivity", &updateSentivity);
    ExposeField("visualizerSimples", &visualizerSimples);
    ExposeField("candleCount", &candleCount);
    ExposeField("candleWidth", &candleWidth);
    ExposeField("candlePadding", &candlePadding);
    ExposeField("barTemplate", &barTemplate);
    Expose("audioSource", [this] { return ViewOf(audioSourceView_, audioSource); });
    Expose("canvas", [this] { return ViewOf(canvasView_, canvas); });
    // VisualizerScript.visualizerColor[I] reads "r,g,b,a"; .visualizerColorCount their number.
    ExposeIndexed("visualizerColor", [this](int i) {
        if (i < 0 || static_cast<size_t>(i) >= visualizerColor.size()) return FieldValue{};
        const Color& c = visualizerColor[static_cast<size_t>(i)];
        return FieldValue{PathResolver::FormatColor(c.r, c.g, c.b, c.a)};
    });
    Expose("visualizerColorCount",
           [this] { return FieldValue{static_cast<double>(visualizerColor.size())}; });
    Expose("candlesCreated", [this] { return FieldValue{static_cast<double>(candles.size())}; });
    ExposeIndexed("candles", [this](int i) {
        return i >= 0 && static_cast<size_t>(i) < candles.size()
                   ? FieldValue{candles[static_cast<size_t>(i)]}
                   : FieldValue{};
    });
}

// With 16 bars of width 16 and padding 8 the step is 24: bar 0 sits at 24 * (0 - 8) + 8 = -184,
// bar 8 at 8 and bar 15 at 176. The halving drops the remainder, so of 5 bars it is bar 2 that
// sits at the padding.
int VisualizerScript::BarX(int index, int count, int width, int padding) {
    return (width + padding) * (index - count / 2) + padding;
}

float VisualizerScript::Scale() const {
    return canvas ? canvas->scaleFactor : GetNode().CanvasScale();
}

void VisualizerScript::Start() {
    // A negative count is treated as zero, since the cast to size_t would turn it into a huge
    // size.
    candles.assign(static_cast<size_t>(std::max(candleCount, 0)), nullptr);
    if (candleCount <= 0) return;
    if (!barTemplate) {
        log::Error("VisualizerScript on {}: no bar template; no bars made", GetNode().Name());
        // An empty list makes FixedUpdate return early.
        candles.clear();
        return;
    }
    // Sized once here and reused by each fixed step. With no bins it stays empty, and FixedUpdate
    // then skips the read.
    spectrum_.assign(static_cast<size_t>(std::max(visualizerSimples, 0)), 0.0f);
    const float s = Scale();
    const size_t colours = visualizerColor.size();
    for (int i = 0; i < candleCount; ++i) {
        Node& bar = GetNode().AddChild(barTemplate->Clone());
        // The template may be kept switched off in the scene; its copies are the bars.
        bar.SetActive(true);
        bar.SetLocalPosition(
            {static_cast<float>(BarX(i, candleCount, candleWidth, candlePadding)), kBarY, 0});
        bar.SetSize(kStartWidth * s, kStartHeight * s);
        candles[static_cast<size_t>(i)] = &bar;
        if (colours > 0 && bar.image)
            bar.image->color = visualizerColor[static_cast<size_t>(i) % colours];
    }
}

void VisualizerScript::FixedUpdate() {
    if (candles.empty()) return;
    // Cleared first, so without an audio source the bars sink to the minimum instead of holding
    // old values.
    std::fill(spectrum_.begin(), spectrum_.end(), 0.0f);
    if (audioSource && !spectrum_.empty()) {
        try {
            audioSource->GetSpectrumData(spectrum_, 0);
        } catch (const std::exception& e) {
            // A bin count the platform refuses: the bars rest at the minimum; one line, not one per
            // step.
            if (!spectrumErrorLogged_) log::Error("VisualizerScript: {}", e.what());
            spectrumErrorLogged_ = true;
            std::fill(spectrum_.begin(), spectrum_.end(), 0.0f);
        }
    }
    const float s = Scale();
    // The share of the remaining distance covered per step: a sensitivity of 10 gives 5, limited
    // to 1, while 0.5 gives 0.25.
    const float t = std::clamp(updateSentivity * 0.5f, 0.0f, 1.0f);
    const float low = minHeight * s;
    // std::clamp needs its lower bound not to exceed the upper, so a maxHeight below minHeight is
    // raised to it.
    const float high = std::max(low, maxHeight * s);
    for (size_t i = 0; i < candles.size(); ++i) {
        Node* bar = candles[i];
        if (!bar) continue;
        // Bars beyond the last bin read as silence.
        const float bin = i < spectrum_.size() ? spectrum_[i] : 0.0f;
        const float w = bar->sizeDelta.x;
        const float h = bar->sizeDelta.y;
        // With the defaults a bin of 0.1 gives 15 + 0.1 * 410 * 5 = 220, and 0.2 already reaches
        // 425. At a canvas scale of 2 a silent bin still aims for 15, but the clamp holds the bar
        // at 30.
        const float target = minHeight + bin * (maxHeight - minHeight) * kGain;
        bar->SetSize(w, std::clamp(h + (target - h) * t, low, high));
    }
}

}  // namespace sc
