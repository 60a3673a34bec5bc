// SPDX-License-Identifier: Apache-2.0
// The sing-along screen as it is drawn: the real scene, headless, with a card docked and sung.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "adapters/sdl/SdlTestSupport.h"
#include "engine/scene/Node.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCardDeck.h"
#include "features/singalong/VisualizerScript.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

struct Box {
    float left, bottom, right, top;
};

Box BoxOf(const Node& n) {
    Vec2 c[4];
    n.WorldCorners(c);
    return {std::min(c[0].x, c[2].x), std::min(c[0].y, c[2].y), std::max(c[0].x, c[2].x),
            std::max(c[0].y, c[2].y)};
}

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// Every bar held at its limit while the star layer's dim is fully in: each reads in its own
// colour, and none reaches into the docked card, the clip or the microphone icon.
TEST(SingAlongScreen, BarsAtTheirLimitShowTheirColourAboveTheDimAndClearOfTheDockedCard) {
    HeadlessApp app;
    app.InstallClip("pack1_video_01.mp4");
    OpenDeck(app);
    DockCard(app, 0);
    app.Run(R"(
        tap SoundCardDeck.buttonSing
        wait-until AdjustVideo.isPlaying == true 2
        wait 2.2
        expect SoundCardDeck.visualizer.alpha == 1
        expect StarContainer.background.alpha == 0.85
    )");
    auto& visualizer = Find<VisualizerScript>(app);
    ASSERT_EQ(visualizer.candles.size(), 16u);
    const float limit = visualizer.maxHeight * visualizer.GetNode().CanvasScale();
    for (Node* bar : visualizer.candles) bar->SetSize(bar->sizeDelta.x, limit);

    const auto shot = app.Dir().Path() / "sing.png";
    app.Host().Screenshot(shot.string());
    sdltest::Screenshot image(shot);
    // What the bars must leave uncovered: the docked card and its slot, the clip, the microphone.
    std::vector<std::pair<std::string, Box>> keepClear;
    for (const char* path :
         {"Deck.card[0].image", "Deck.dock", "AdjustVideo.movieImage", "MicManager.micImage"}) {
        const Node* n = app.NodeAt(path);
        ASSERT_NE(n, nullptr) << path;
        keepClear.emplace_back(path, BoxOf(*n));
    }
    for (size_t i = 0; i < visualizer.candles.size(); ++i) {
        const Node& bar = *visualizer.candles[i];
        const Color c = visualizer.visualizerColor[i % visualizer.visualizerColor.size()];
        const sdltest::Rgb expected{static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                                    static_cast<int>(c.b * 255)};
        // Within a fifth of full scale on every channel: at least 80% of the bar's colour.
        EXPECT_TRUE(sdltest::Near(image.At(CentreOf(bar)), expected, 51)) << "bar " << i;
        for (const auto& [what, box] : keepClear)
            EXPECT_FALSE(Overlap(BoxOf(bar), box)) << "bar " << i << " covers " << what;
    }
}

}  // namespace
}  // namespace sc::test
