// SPDX-License-Identifier: Apache-2.0
// The sing-along screen as it is drawn: the real scene, headless, with a card docked and sung.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "adapters/sdl/SdlTestSupport.h"
#include "engine/scene/Node.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCardDeck.h"
#include "features/singalong/ScoreManager.h"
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

// The first card docked and sung, until the star layer's dim is fully in and the clip shows.
void SingWithTheDimIn(HeadlessApp& app) {
    app.InstallClip("pack1_video_01.mp4");
    OpenDeck(app);
    DockCard(app, 0);
    app.Run(R"(
        tap SoundCardDeck.buttonSing
        wait-until AdjustVideo.isPlaying == true 2
        wait 2.2
        expect StarContainer.background.alpha == 0.85
    )");
}

// Every bar held at its limit while the star layer's dim is fully in: each reads in its own
// colour, and none reaches into the docked card, the clip or the microphone icon.
TEST(SingAlongScreen, BarsAtTheirLimitShowTheirColourAboveTheDimAndClearOfTheDockedCard) {
    HeadlessApp app;
    SingWithTheDimIn(app);
    ASSERT_TRUE(app.Holds("SoundCardDeck.visualizer.alpha == 1"));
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

// The star layer's dim darkens the deck, not the clip the child sings to: with the dim fully in,
// every pixel of the clip's rectangle is the clip's own, and the deck around it is dark.
TEST(SingAlongScreen, TheDimLeavesTheClipAndItsFrameBright) {
    HeadlessApp app;
    SingWithTheDimIn(app);
    ASSERT_TRUE(app.Holds("AdjustVideo.movieCanvasGroup.alpha == 1"));
    const Node* movie = app.NodeAt("AdjustVideo.movieImage");
    ASSERT_NE(movie, nullptr);
    const auto whole = app.Dir().Path() / "sing.png", alone = app.Dir().Path() / "clip.png";
    app.Host().Screenshot(whole.string());
    app.Host().Screenshot(alone.string(), {.only = movie});
    sdltest::Screenshot frameShot(whole), clipShot(alone);
    const Box box = BoxOf(*movie);
    int differ = 0, pixels = 0;
    for (int y = static_cast<int>(box.bottom) + 2; y < static_cast<int>(box.top) - 2; y += 3) {
        for (int x = static_cast<int>(box.left) + 2; x < static_cast<int>(box.right) - 2; x += 3) {
            ++pixels;
            differ += !sdltest::Near(frameShot.At(x, y), clipShot.At(x, y), 6);
        }
    }
    EXPECT_GT(pixels, 1000);
    EXPECT_EQ(differ, 0) << "pixels of the clip changed by what is drawn over it";
    // The clip's white frame stays white; the deck's cream base beside it is dimmed.
    const Node* frame = movie->Parent()->Find("frame");
    ASSERT_NE(frame, nullptr);
    const Box around = BoxOf(*frame);
    EXPECT_TRUE(sdltest::Near(frameShot.At(static_cast<int>(around.left) + 4,
                                           static_cast<int>((around.bottom + around.top) / 2)),
                              {255, 255, 255}, 8));
    const sdltest::Rgb base = frameShot.At(static_cast<int>(around.left) - 40,
                                           static_cast<int>((around.bottom + around.top) / 2));
    EXPECT_LT(base.r + base.g + base.b, 3 * 80) << base;
}

// A seed whose first score is `score`, found with the score's own generator and distribution.
uint32_t SeedDrawing(int score) {
    for (uint32_t seed = 1;; ++seed) {
        std::mt19937 rng(seed);
        if (std::uniform_int_distribution<int>(ScoreManager::kMinScore,
                                               ScoreManager::kMaxScore)(rng) == score)
            return seed;
    }
}

// WCAG's relative luminance of a pixel.
double Luminance(const sdltest::Rgb& p) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

// The widest score, "100", is drawn inside the score star's edges: every pixel its glyphs and their
// outline cover lies on the star's bright face, clear of the dark rim and the dim around it.
TEST(SingAlongScreen, AHundredReadsInsideTheScoreStar) {
    HeadlessApp app;
    Find<ScoreManager>(app).SetSeed(SeedDrawing(ScoreManager::kMaxScore));
    SingWithTheDimIn(app);
    app.Run(R"(
        wait-until ScoreManager.interactable == true 20
        wait 2
        expect ScoreManager.score == 100
        expect ScoreManager.scoreLabel.text == "100"
    )");
    const auto whole = app.Dir().Path() / "score.png", bare = app.Dir().Path() / "bare.png";
    app.Host().Screenshot(whole.string());
    app.Host().Screenshot(bare.string(), {.texts = false});
    sdltest::Screenshot withText(whole), without(bare);
    const Box box = BoxOf(*app.NodeAt("ScoreManager.scoreStar"));
    int glyphs = 0, off = 0;
    for (int y = static_cast<int>(box.bottom); y < static_cast<int>(box.top); ++y) {
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
            if (sdltest::Near(withText.At(x, y), without.At(x, y), 40)) continue;
            ++glyphs;
            off += Luminance(without.At(x, y)) < 0.45;
        }
    }
    EXPECT_GT(glyphs, 2000) << "the score is drawn";
    EXPECT_EQ(off, 0) << "pixels of \"100\" off the star's face";
}

}  // namespace
}  // namespace sc::test
