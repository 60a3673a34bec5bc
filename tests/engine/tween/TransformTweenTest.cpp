// SPDX-License-Identifier: Apache-2.0
// Transform tweens on nodes: moves in local and world space, shortest rotation, scale, punch and
// shake, and the node as a target of its own, apart from its parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/tween/TweenManager.h"

namespace sc {
namespace {

// Compares each axis by itself, so a failure names the axis that is off. Ends that must be exact
// are checked with EXPECT_EQ instead.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TransformTweenTest : public ::testing::Test {
protected:
    TransformTweenTest() : parent(runtime.CreateRoot("parent")), node(parent.CreateChild("node")) {
        // A scaled, offset parent makes world and local positions differ.
        parent.SetLocalPosition({100, 50, 0});
        parent.localScale = {2, 2, 1};
        // With this parent the node stands at (100 + 2 * 5, 50 + 2 * 7, 0) = (110, 64, 0) in world
        // space. The single-axis world cases below expect those values on the axes they leave
        // alone.
        node.SetLocalPosition({5, 7, 0});
    }

    // The order of these members matters: parent is made from runtime and node from parent, and
    // members are initialised in the order they are declared.
    Runtime runtime;
    TweenManager tw;
    Node& parent;
    Node& node;
};

TEST_F(TransformTweenTest, MovesReachTheirTargetAndLeaveOtherAxesAlone) {
    struct Case {
        const char* name;
        std::function<TweenRef(TweenManager&, Node&)> start;
        // Chooses the space in which the start, the halfway point and the end are compared.
        bool world;
        Vec3 expected;
    };
    const Case cases[] = {
        {"LocalMove",
         [](TweenManager& t, Node& n) {
             return t.LocalMove(n, {10, 20, 3}, 1);
         },
         false,
         {10, 20, 3}},
        {"LocalMoveX",
         [](TweenManager& t, Node& n) { return t.LocalMoveX(n, -30, 1); },
         false,
         {-30, 7, 0}},
        {"LocalMoveY",
         [](TweenManager& t, Node& n) { return t.LocalMoveY(n, -110, 1); },
         false,
         {5, -110, 0}},
        {"LocalMoveZ",
         [](TweenManager& t, Node& n) { return t.LocalMoveZ(n, 4, 1); },
         false,
         {5, 7, 4}},
        {"Move",
         [](TweenManager& t, Node& n) {
             return t.Move(n, {300, 250, 0}, 1);
         },
         true,
         {300, 250, 0}},
        {"MoveX", [](TweenManager& t, Node& n) { return t.MoveX(n, 300, 1); }, true, {300, 64, 0}},
        {"MoveY", [](TweenManager& t, Node& n) { return t.MoveY(n, 250, 1); }, true, {110, 250, 0}},
        {"MoveZ", [](TweenManager& t, Node& n) { return t.MoveZ(n, 2, 1); }, true, {110, 64, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same place; without this it would start where the previous
        // case ended.
        node.SetLocalPosition({5, 7, 0});
        const Vec3 start = c.world ? node.WorldPosition() : node.LocalPosition();
        // Linear easing makes half the time half the way, which is what Lerp computes. For
        // LocalMoveX that is 5 to -30, so -12.5 after 0.5 s.
        c.start(tw, node).SetEase(Ease::Linear);
        tw.Update(0.5f);
        ExpectNear(c.world ? node.WorldPosition() : node.LocalPosition(),
                   Lerp(start, c.expected, 0.5f));
        tw.Update(0.5f);
        ExpectNear(c.world ? node.WorldPosition() : node.LocalPosition(), c.expected);
    }
}

TEST_F(TransformTweenTest, SingleAxisMovesOfOneNodeRunSideBySide) {
    tw.LocalMoveX(node, 40, 1);
    tw.LocalMoveY(node, -60, 0.5f);
    // One update covers both durations: the y move ends with half a second to spare, and neither
    // move writes back the other's axis.
    tw.Update(1);
    ExpectNear(node.LocalPosition(), {40, -60, 0});
}

TEST_F(TransformTweenTest, RotationTakesTheShortWayRoundAndEndsOnTheRequestedAngles) {
    node.localEuler = {350, 10, 0};
    const Vec3 to{10, 350, 270};
    TweenRef ref = tw.LocalRotate(node, to, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    tw.Update(0.5f);
    // Angles are not wrapped while under way: x stands at 350 + 10 = 360, not 0.
    ExpectNear(node.localEuler, {360, 0, -45});  // +20, -20 and -90 in all
    tw.Update(0.5f);
    // The end is the requested triple itself, not the equal angles (370, -10, -90) that adding the
    // short-way changes would give.
    EXPECT_EQ(node.localEuler, to);
    tw.Update(1);  // the yoyo pass comes back exactly
    EXPECT_EQ(node.localEuler, (Vec3{350, 10, 0}));
    EXPECT_FALSE(ref.IsActive());
}

TEST_F(TransformTweenTest, ScaleTweensUniformAndPerAxis) {
    tw.Scale(node, 3.0f, 1);
    tw.Update(1);
    EXPECT_EQ(node.localScale, (Vec3{3, 3, 3}));
    // With a duration of zero the length of the next update doesn't matter; the new scale is there
    // after it.
    tw.Scale(node, Vec3{1, 2, 1}, 0);
    tw.Update(0.1f);
    EXPECT_EQ(node.localScale, (Vec3{1, 2, 1}));
}

// Samples the scale over a one-second tween in frames; returns the lowest and highest x scale.
std::pair<float, float> SampleX(TweenManager& tw, Node& n, int frames = 60) {
    // The scale before the first update counts too, so the lowest value is never above the start
    // and the highest never below it.
    float lo = n.localScale.x, hi = n.localScale.x;
    for (int i = 0; i < frames; ++i) {
        tw.Update(1 / 60.0f);
        lo = std::min(lo, n.localScale.x);
        hi = std::max(hi, n.localScale.x);
    }
    return {lo, hi};
}

TEST_F(TransformTweenTest, PunchSwingsAroundTheStartAndEndsOnIt) {
    struct Case {
        float elasticity;
        bool dipsBelowStart;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.elasticity);
        node.localScale = {1.5f, 1.5f, 1};
        tw.PunchScale(node, {1, 1, 1}, 1, 4, c.elasticity).SetEase(Ease::Linear);
        // One frame more than the 60 that make a second: 1/60 is rounded as a float, so 60 steps
        // may add up to slightly less than the tween's duration.
        const auto [lo, hi] = SampleX(tw, node, 61);
        // The start is 1.5 and the punch 1, so the swing must cover more than 0.7 of the punch.
        EXPECT_GT(hi, 2.2f);
        // With elasticity 1 the scale must also swing more than 0.1 below the start; with 0 it
        // must not.
        EXPECT_EQ(lo < 1.4f, c.dipsBelowStart);
        EXPECT_EQ(node.localScale, (Vec3{1.5f, 1.5f, 1}));
    }
}

TEST_F(TransformTweenTest, ShakeStaysWithinStrengthEndsOnTheStartAndRepeatsForASeed) {
    auto shake = [](uint32_t seed) {
        // Each call builds its own runtime, manager and node, so the seed is the only thing that
        // differs between runs.
        Runtime rt;
        TweenManager tw(seed);
        Node& n = rt.CreateRoot("n");
        tw.ShakeScale(n, 1, {0.1f, 0.1f, 0.1f}, 10, 90, true);
        std::vector<Vec3> samples;
        for (int i = 0; i < 61; ++i) {
            tw.Update(1 / 60.0f);
            samples.push_back(n.localScale);
        }
        return samples;
    };
    const std::vector<Vec3> a = shake(7);
    EXPECT_EQ(a, shake(7));
    EXPECT_NE(a, shake(8));
    float largest = 0;
    for (const Vec3& s : a) {
        // Keeps the largest distance from the starting scale of 1, over all axes and frames.
        largest = std::max({largest, std::abs(s.x - 1), std::abs(s.y - 1), std::abs(s.z - 1)});
    }
    // The lower bound proves that the node really shakes. The upper one is the strength, with a
    // little room for float rounding.
    EXPECT_GT(largest, 0.03f);
    EXPECT_LE(largest, 0.1f + 1e-5f);
    EXPECT_EQ(a.back(), (Vec3{1, 1, 1}));
}

TEST_F(TransformTweenTest, AnEndlessYoyoShakeRunsOnUntilCompletedAtItsStart) {
    node.localScale = {2, 2, 2};
    TweenRef ref = tw.ShakeScale(node, 1, {0.1f, 0.1f, 0.1f}, 3, 20, true)
                       .SetEase(Ease::Flash)
                       .SetLoops(-1, LoopType::Yoyo);
    // 630 frames are 10.5 passes of one second. Stopping in the middle of a pass matters, as a
    // shake is back at its start at each pass end. The returned range isn't needed here.
    SampleX(tw, node, 630);
    EXPECT_TRUE(ref.IsActive());
    EXPECT_NE(node.localScale, (Vec3{2, 2, 2}));
    // A shake starts and ends on the same scale, so completing the pass under way gives the start
    // whichever way the yoyo runs.
    EXPECT_EQ(tw.Complete(&node), 1);
    EXPECT_EQ(node.localScale, (Vec3{2, 2, 2}));
}

TEST_F(TransformTweenTest, ANodeAndItsImageAreSeparateTargets) {
    Image& image = node.AddImage();
    tw.LocalMoveY(node, 100, 1).SetEase(Ease::Linear);
    tw.Fade(image, 0, 1).SetEase(Ease::Linear);
    tw.Update(0.5f);
    // The image is found by its own address, though it belongs to the node. A count of 1 shows
    // that the node's move was not killed with it, and the alpha stays at the halfway 0.5.
    EXPECT_EQ(tw.Kill(&image), 1);
    EXPECT_EQ(tw.Complete(&node), 1);
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);
    EXPECT_FLOAT_EQ(node.LocalPosition().y, 100);
}

TEST_F(TransformTweenTest, ADestroyedNodesTweensAreDropped) {
    Node& doomed = parent.CreateChild("doomed");
    Image& image = doomed.AddImage();
    int callbacks = 0;
    // The runtime's own manager, not the fixture's tw, which is advanced by hand.
    TweenManager& frameTweens = runtime.Tweens();
    frameTweens.LocalMoveY(doomed, 100, 1).OnComplete([&] { ++callbacks; });
    // One tween aims at the node and one at its image, so destroying the node has to drop both.
    frameTweens.Fade(image, 0, 1).OnComplete([&] { ++callbacks; });
    runtime.RunFrame();
    doomed.Destroy();  // removed at the end of the next frame
    runtime.RunFrame();
    EXPECT_EQ(frameTweens.ActiveCount(), 0u);
    // Keeps the frames going after the drop, to show that no late completion callback arrives.
    for (int i = 0; i < 90; ++i) runtime.RunFrame();
    EXPECT_EQ(callbacks, 0);
}

}  // namespace
}  // namespace sc
