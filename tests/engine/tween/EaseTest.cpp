// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/tween/Ease.h"

namespace sc {
namespace {

// Checks Evaluate on the easing curves: the endpoints of every curve listed here, chosen points
// inside most of them, and the overshoot of the elastic one. A curve missing from this list is not
// covered by the endpoint test, so a new one has to be added here.
constexpr Ease kAll[] = {Ease::Linear,    Ease::InSine,  Ease::OutSine,   Ease::InOutSine,
                         Ease::InQuad,    Ease::OutQuad, Ease::InOutQuad, Ease::OutElastic,
                         Ease::OutBounce, Ease::Flash,   Ease::Default};

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (Ease e : kAll) {
        SCOPED_TRACE(static_cast<int>(e));
        // Compared without tolerance, so a tween ends on its target value rather than near it.
        EXPECT_EQ(Evaluate(e, 0), 0.0f);
        EXPECT_EQ(Evaluate(e, 1), 1.0f);
        // Progress outside 0..1 is clamped.
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
    }
}

TEST(EaseTest, MidpointsFollowTheNamedCurves) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // InOutQuad joins two halves: 2 * 0.25 * 0.25 = 0.125 on the way in, and 1 - 0.125 = 0.875
    // mirrored. Default is expected to match OutQuad, 1 - 0.5 * 0.5 = 0.75.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InSine, 0.5f, 0.29289f},
        {Ease::OutSine, 0.5f, 0.70711f},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::Default, 0.5f, 0.75f},
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        // A flash reaches the end value at the middle of each of its kFlashCount slots and drops
        // back to the rising baseline between them.
        {Ease::Flash, 0.5f / kFlashCount, 1.0f},
        {Ease::Flash, 1.0f / kFlashCount, 1.0f / kFlashCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f);
    }
}

TEST(EaseTest, OutElasticOvershootsAndSettles) {
    // Samples the curve at 101 points to find its peak, which must pass the target by more than a
    // fifth.
    float highest = 0;
    for (int i = 0; i <= 100; ++i)
        highest = std::max(highest, Evaluate(Ease::OutElastic, i / 100.0f));
    EXPECT_GT(highest, 1.2f);
    EXPECT_NEAR(Evaluate(Ease::OutElastic, 0.9f), 1.0f, 0.01f);
}

}  // namespace
}  // namespace sc
