// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/SingAlongFakes.h"
#include "features/singalong/VisualizerScript.h"

namespace sc {
namespace {

using test::FakeAudioSource;

// A root canvas (its scale follows the screen: 3840x2160 gives 2), the visualizer node under it,
// and a bar template elsewhere in the scene.
class VisualizerScriptTest : public ::testing::Test {
protected:
    void Build(float scale, int candleCount = 16) {
        rt = std::make_unique<Runtime>(
            RuntimeOptions{.fixedStep = 1.0 / 60,
                           .screenWidth = static_cast<int>(1920 * scale),
                           .screenHeight = static_cast<int>(1080 * scale)});
        Node& root = rt->CreateRoot("canvas");
        root.AddCanvas();
        Node& templ = root.CreateChild("barTemplate");
        templ.AddImage();
        templ.SetActive(false);
        Node& node = root.CreateChild("visualizer");
        vis = &node.AddComponent<VisualizerScript>();
        vis->candleCount = candleCount;
        vis->audioSource = &source;
        vis->canvas = root.canvas.get();
        vis->barTemplate = &templ;
        vis->visualizerColor = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    }
    // Runs `frames` frames; with a 1/60 s fixed step each runs one or (rarely) two steps.
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) rt->RunFrame();
    }

    FakeAudioSource source;
    std::unique_ptr<Runtime> rt;
    VisualizerScript* vis = nullptr;
};

TEST_F(VisualizerScriptTest, DefaultsLayOutSixteenBarsThatSettleAtTheMinimumInSilence) {
    Build(1);
    Frames(2);
    ASSERT_EQ(vis->candles.size(), 16u);
    ASSERT_EQ(vis->GetNode().Children().size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const Node* bar = vis->candles[static_cast<size_t>(i)];
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Parent(), &vis->GetNode());
        EXPECT_TRUE(bar->ActiveSelf()) << i;
        EXPECT_FLOAT_EQ(bar->LocalPosition().x, -184.0f + 24.0f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(bar->LocalPosition().y, 80) << i;
        EXPECT_FLOAT_EQ(bar->sizeDelta.x, 16) << i;
        EXPECT_FLOAT_EQ(bar->sizeDelta.y, 15) << i;
        EXPECT_EQ(bar->image->color, vis->visualizerColor[static_cast<size_t>(i % 4)]) << i;
    }
    EXPECT_EQ(source.lastBins, 64u);
    EXPECT_EQ(source.lastChannel, 0);
    // Later steps only re-size: no bar is added.
    Frames(30);
    EXPECT_EQ(vis->GetNode().Children().size(), 16u);
    EXPECT_EQ(std::get<Node*>(vis->GetIndexedField("candles", 15)), vis->candles[15]);
}

TEST_F(VisualizerScriptTest, HeightsFollowTheSpectrumWithScaledLimitsAndAnUnscaledTarget) {
    struct Case {
        float scale;
        float level;
        float height;
        float width;
    };
    const Case cases[] = {
        {1, 0.0f, 15, 16},                       // the minimum
        {2, 0.0f, 30, 32},                       // the lower limit is scaled, the target is not
        {1, 0.1f, 220, 16},                      // 15 + 0.1 * 410 * 5
        {1, 0.2f, 425, 16},                      // at the upper limit
        {1, 0.5f, 425, 16}, {2, 0.2f, 425, 32},  // under the scaled upper limit of 850
        {2, 0.5f, 850, 32},
    };
    for (const Case& c : cases) {
        Build(c.scale);
        source.level = c.level;
        Frames(3);
        for (const Node* bar : vis->candles) {
            EXPECT_FLOAT_EQ(bar->sizeDelta.y, c.height)
                << "scale " << c.scale << " level " << c.level;
            EXPECT_FLOAT_EQ(bar->sizeDelta.x, c.width)
                << "scale " << c.scale << " level " << c.level;
        }
    }
}

TEST_F(VisualizerScriptTest, EachBarReadsItsOwnBinAndLowSensitivitySmooths) {
    Build(1, 4);
    source.bins = {0.1f, 0.0f, 0.2f, 0.05f};
    Frames(2);
    const float settled[] = {220, 15, 425, 117.5f};
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(vis->candles[i]->sizeDelta.y, settled[i]) << i;

    // Half the sensitivity is the step's share of the way: 1 gives halves.
    Build(1, 1);
    vis->updateSentivity = 1;
    source.level = 0.1f;
    rt->RunFrame();  // set-up: height 8
    const float start = 8;
    vis->candles[0]->SetSize(16, start);
    vis->FixedUpdate();
    EXPECT_FLOAT_EQ(vis->candles[0]->sizeDelta.y, start + (220 - start) * 0.5f);
    vis->FixedUpdate();
    EXPECT_FLOAT_EQ(vis->candles[0]->sizeDelta.y, 167);
}

TEST_F(VisualizerScriptTest, NoCandlesMakesNoBarsAndStepsDoNothing) {
    Build(1, 0);
    source.level = 0.3f;
    Frames(5);
    EXPECT_TRUE(vis->candles.empty());
    EXPECT_TRUE(vis->GetNode().Children().empty());
    EXPECT_EQ(source.lastBins, 0u) << "the spectrum is not read";
}

}  // namespace
}  // namespace sc
