// SPDX-License-Identifier: Apache-2.0
// The hand hint on the headless host: the two-pass insert and remove guides, a restart, and a
// clear.

#include <gtest/gtest.h>

#include "features/deck/DeckGestures.h"
#include "features/deck/HandGuide.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

class HandGuideTest : public ::testing::Test {
protected:
    double Y() { return app.Number("HandGuide.y"); }
    double Alpha() { return app.Number("HandGuide.alpha"); }

    HeadlessApp app;
    HandGuide& guide = Find<HandGuide>(app);
};

struct Sample {
    int frame;  // frames of 1/60 s after the call
    double yLow, yHigh, alphaLow, alphaHigh;
};

TEST_F(HandGuideTest, InsertGuideRunsTwoPassesDownAndFadesDuringEach) {
    const double x = app.Number("HandGuide.x");
    const Sample samples[] = {
        {29, -100, 50, 1, 1},          // past the middle of the first pass, still opaque
        {45, -100, 0, 0.05, 0.95},     // fading out
        {61, 150, 200, 1, 1},          // the second pass starts again from the top, opaque
        {85, -100, 50, 1, 1},          // its fade waits half a second
        {114, -99.5, -80, 0.01, 0.2},  // nearly done
        {121, -100, -100, 0, 0},       // at rest at the bottom, transparent
    };
    guide.InsertGuide();
    EXPECT_EQ(Y(), HandGuide::kUpperY);
    EXPECT_EQ(Alpha(), 1);
    int frame = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.frame);
        app.Frames(s.frame - frame);
        frame = s.frame;
        EXPECT_GE(Y(), s.yLow - 0.01);
        EXPECT_LE(Y(), s.yHigh + 0.01);
        EXPECT_GE(Alpha(), s.alphaLow - 0.001);
        EXPECT_LE(Alpha(), s.alphaHigh + 0.001);
    }
    EXPECT_EQ(guide.step, HandGuide::kPasses);
    EXPECT_EQ(app.Number("HandGuide.x"), x);
    app.Frames(60);
    EXPECT_NEAR(Y(), HandGuide::kLowerY, 0.01);
}

TEST_F(HandGuideTest, RemoveGuideRunsTheOtherWayAndRestsAtTheTop) {
    guide.RemoveGuide();
    EXPECT_EQ(Y(), HandGuide::kLowerY);
    app.Frames(61);
    EXPECT_LT(Y(), HandGuide::kLowerY + 50);  // back at the bottom for the second pass
    EXPECT_EQ(Alpha(), 1);
    app.Frames(60);
    EXPECT_NEAR(Y(), HandGuide::kUpperY, 0.01);
    EXPECT_NEAR(Alpha(), 0, 0.001);
}

TEST_F(HandGuideTest, SecondCallRestartsTheGuideFromTheTop) {
    guide.InsertGuide();
    app.Frames(42);  // 0.7 s: the hand is low and fading
    ASSERT_LT(Y(), 0);
    ASSERT_LT(Alpha(), 1);
    guide.InsertGuide();
    EXPECT_EQ(Y(), HandGuide::kUpperY);
    EXPECT_EQ(Alpha(), 1);
    EXPECT_EQ(guide.step, 0);
    app.Frames(114);  // 1.9 s after the second call: still running
    EXPECT_GT(Y(), -99.5);
    EXPECT_GT(Alpha(), 0.01);
    app.Frames(7);
    EXPECT_NEAR(Y(), HandGuide::kLowerY, 0.01);
    EXPECT_NEAR(Alpha(), 0, 0.001);
}

TEST_F(HandGuideTest, ClearDuringTheFirstPassEndsTheGuideAtOnce) {
    guide.InsertGuide();
    app.Frames(24);
    guide.ClearTween();
    EXPECT_NEAR(Y(), HandGuide::kLowerY, 0.01);
    EXPECT_NEAR(Alpha(), 0, 0.001);
    app.Frames(90);  // no second pass follows
    EXPECT_NEAR(Y(), HandGuide::kLowerY, 0.01);
    EXPECT_NEAR(Alpha(), 0, 0.001);
    EXPECT_EQ(guide.step, 0);
    // Without a running guide a clear changes nothing.
    guide.ClearTween();
    EXPECT_NEAR(Y(), HandGuide::kLowerY, 0.01);
}

}  // namespace
}  // namespace sc::test
