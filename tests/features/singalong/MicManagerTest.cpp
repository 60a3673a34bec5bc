// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/MicManager.h"

namespace sc {
namespace {

// The indicator starts hidden, as the scene sets it: alpha 0, touches pass, icon at y -800.
class MicManagerTest : public ::testing::Test {
protected:
    // Builds the canvas, the group node and its icon, and sets micImage before the first frame.
    // The icon starts at x 40, away from the -15 that AppearMic sets, so the tests can tell that x
    // was really written.
    MicManagerTest() {
        Node& root = rt.CreateRoot("canvas");
        root.AddCanvas();
        Node& node = root.CreateChild("mic");
        CanvasGroup& group = node.AddCanvasGroup();
        group.alpha = 0;
        group.interactable = false;
        group.blocksRaycasts = false;
        icon = &node.CreateChild("icon");
        icon->AddImage();
        icon->SetLocalPosition({40, MicManager::kHiddenY, 0});
        mic = &node.AddComponent<MicManager>();
        mic->micImage = icon;
        rt.RunFrame();
    }
    void Seconds(double s) {
        const double end = rt.Time() + s - 1e-6;
        while (rt.Time() < end) rt.RunFrame();
    }
    // The test does not assign rootCanvas; the component finds the group on its own node, so this
    // is usable once the constructor's frame has run.
    CanvasGroup& Group() { return *mic->rootCanvas; }

    Runtime rt;
    Node* icon = nullptr;
    MicManager* mic = nullptr;
};

TEST_F(MicManagerTest, AppearShowsAtOnceAndBouncesTheIconIn) {
    ASSERT_EQ(mic->rootCanvas, mic->GetNode().canvasGroup.get());
    mic->AppearMic();
    // Touches and the icon's start position change inside the call itself, while alpha waits for
    // the next update.
    EXPECT_TRUE(Group().interactable);
    EXPECT_TRUE(Group().blocksRaycasts);
    EXPECT_EQ(icon->LocalPosition(), (Vec3{-15, -800, 0}));
    rt.RunFrame();
    EXPECT_FLOAT_EQ(Group().alpha, 1) << "a zero-length fade ends at its first update";
    // Half a second in, the icon is still bouncing, so only its having left -800 is certain. By
    // one second it has landed at -564, 236 units higher.
    Seconds(0.5);
    EXPECT_GT(icon->LocalPosition().y, -800);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(icon->LocalPosition().y, -564);
    EXPECT_FLOAT_EQ(icon->LocalPosition().x, -15);
}

TEST_F(MicManagerTest, AppearDuringDisappearReplacesTheFadeAndRestartsTheDrop) {
    mic->AppearMic();
    Seconds(1);
    mic->DisappearMic();
    // The slide-out lasts 0.5 s, so 0.2 s catches the icon between its two resting heights.
    Seconds(0.2);
    const float midSlide = icon->LocalPosition().y;
    ASSERT_LT(midSlide, -564);
    ASSERT_GT(midSlide, -800);

    mic->AppearMic();
    // The pending fade-out was completed (alpha 0) and the instant fade-in follows.
    EXPECT_FLOAT_EQ(Group().alpha, 0);
    EXPECT_EQ(icon->LocalPosition(), (Vec3{-15, -800, 0}));
    rt.RunFrame();
    EXPECT_FLOAT_EQ(Group().alpha, 1);
    Seconds(1);
    EXPECT_FLOAT_EQ(icon->LocalPosition().y, -564);
    // A fade-out left running from the earlier DisappearMic would have ended within this extra
    // second and pulled alpha back to 0.
    Seconds(1);
    EXPECT_FLOAT_EQ(Group().alpha, 1) << "no fade-out is left over";
}

TEST_F(MicManagerTest, DisappearRightAfterAppearHoldsThenFadesAndLetsTouchesThroughAtOnce) {
    mic->AppearMic();
    mic->DisappearMic();
    EXPECT_FLOAT_EQ(Group().alpha, 1) << "the zero-length fade-in is completed";
    EXPECT_FALSE(Group().interactable);
    EXPECT_FALSE(Group().blocksRaycasts);
    // The three waits add up to 0.45, 0.75 and 1.05 s after DisappearMic: still held at full,
    // partly faded, then gone. The icon has already finished its slide by the second of them.
    Seconds(0.45);
    EXPECT_FLOAT_EQ(Group().alpha, 1);
    Seconds(0.3);
    EXPECT_GT(Group().alpha, 0);
    EXPECT_LT(Group().alpha, 1);
    EXPECT_FLOAT_EQ(icon->LocalPosition().y, -800) << "the slide-out takes 0.5 s";
    Seconds(0.3);
    EXPECT_FLOAT_EQ(Group().alpha, 0);
    EXPECT_FLOAT_EQ(icon->LocalPosition().x, -15) << "only AppearMic sets x";
}

}  // namespace
}  // namespace sc
