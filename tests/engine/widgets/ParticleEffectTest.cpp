// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "adapters/ffmpeg/FakeRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneRenderer.h"
#include "engine/widgets/ParticleEffect.h"

namespace sc {
namespace {

// Play emits on the effect and its child effects, Stop ends the emitting (live particles finish),
// Clear removes the live ones at once.
TEST(ParticleEffect, PlayStopAndClearActOnChildEffectsToo) {
    Runtime rt;
    Node& root = rt.CreateRoot("root");
    root.SetSize(400, 400);
    auto& parent = root.AddComponent<ParticleEffect>();
    auto& child = root.CreateChild("child").AddComponent<ParticleEffect>();
    parent.ratePerSecond = child.ratePerSecond = 10;

    parent.Play();
    EXPECT_TRUE(child.IsPlaying());
    for (int i = 0; i < 60; ++i) rt.RunFrame();
    EXPECT_GE(parent.LiveCount(), 8);
    EXPECT_GE(child.LiveCount(), 8);

    parent.Stop();
    const int live = parent.LiveCount();
    for (int i = 0; i < 30; ++i) rt.RunFrame();
    EXPECT_FALSE(child.IsPlaying());
    EXPECT_LE(parent.LiveCount(), live);  // no new ones

    parent.Clear();
    EXPECT_EQ(parent.LiveCount(), 0);
    EXPECT_EQ(child.LiveCount(), 0);
    for (int i = 0; i < 300; ++i) rt.RunFrame();
    EXPECT_EQ(parent.LiveCount(), 0);
}

// A slider's fill follows its value when drawn, also when the slider node itself draws nothing.
TEST(SliderFill, FollowsTheValueOnEveryDraw) {
    test::FakeRenderer renderer;
    Runtime rt({}, &renderer);
    Node& canvas = rt.CreateRoot("canvas");
    canvas.AddCanvas();
    Node& slider = canvas.CreateChild("slider");
    slider.SetSize(400, 20);
    Slider& s = slider.AddSlider();
    Node& fill = slider.CreateChild("Fill");
    fill.StretchToParent();
    fill.AddImage();
    SceneRenderer draw(rt, renderer);
    s.maxValue = 4;
    for (const auto& [value, expected] :
         {std::pair{1.0f, 0.25f}, {4.0f, 1.0f}, {9.0f, 1.0f}, {-1.0f, 0.0f}}) {
        s.value = value;
        draw.Draw();
        EXPECT_FLOAT_EQ(fill.anchorMax.x, expected) << value;
    }
}

}  // namespace
}  // namespace sc
