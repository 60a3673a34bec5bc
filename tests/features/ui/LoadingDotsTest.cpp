// SPDX-License-Identifier: Apache-2.0
// The loading indicator's wave: stagger, height and period, the raised period, the reset to the
// first-seen world positions (also mid-wave and after the parent moved) and a row without dots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/ui/LoadingDots.h"

namespace sc {
namespace {

class LoadingDotsTest : public testing::Test {
protected:
    void Build(int dotCount) {
        Node& root = runtime.CreateRoot("Canvas");
        row = &root.CreateChild("Loading");
        row->SetLocalPosition({300, 200, 0});
        dots = &row->AddComponent<LoadingDots>();
        for (int i = 0; i < dotCount; ++i) {
            Node& dot = row->CreateChild("dot" + std::to_string(i));
            dot.SetLocalPosition({i * 30.0f, 0, 0});
            dots->dots.push_back(&dot);
        }
        runtime.RunFrame();  // first enable records the positions
        for (Node* dot : dots->dots) baseY.push_back(dot->WorldPosition().y);
    }
    float Lift(int i) const { return dots->dots[i]->WorldPosition().y - baseY[i]; }
    // Runs `frames` frames; for each dot, the frames at which it left its resting height.
    std::vector<std::vector<int>> Departures(int frames) {
        std::vector<std::vector<int>> out(dots->dots.size());
        std::vector<bool> resting(dots->dots.size(), true);
        for (int f = 0; f < frames; ++f) {
            runtime.RunFrame();
            for (size_t i = 0; i < dots->dots.size(); ++i) {
                const bool nowResting = std::fabs(Lift(static_cast<int>(i))) < 1e-3f;
                if (resting[i] && !nowResting) out[i].push_back(f);
                resting[i] = nowResting;
                peak = std::max(peak, Lift(static_cast<int>(i)));
            }
        }
        return out;
    }

    Runtime runtime;
    Node* row = nullptr;
    LoadingDots* dots = nullptr;
    std::vector<float> baseY;
    float peak = 0;
};

TEST_F(LoadingDotsTest, ThreeDotsBounceInAStaggeredWaveEverySecond) {
    Build(3);
    dots->DOLoading();
    EXPECT_FLOAT_EQ(dots->repeatTime, 1.0f);
    const auto departures = Departures(180);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(departures[i].size(), 3u) << "one bounce per wave, a wave per second";
        // 0.125 s (7.5 frames) between neighbours, 60 frames between waves.
        EXPECT_NEAR(departures[i][0] - departures[0][0], 7.5 * static_cast<double>(i), 1.0);
        EXPECT_NEAR(departures[i][1] - departures[i][0], 60, 1);
        EXPECT_NEAR(departures[i][2] - departures[i][1], 60, 1);
    }
    EXPECT_FLOAT_EQ(peak, 10.0f);
    // The last dot lands 0.5 s after the wave began: 0.65 s into the fourth wave all rest.
    for (int f = 0; f < 40; ++f) runtime.RunFrame();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Lift(i), 0, 1e-3f) << i;
}

TEST_F(LoadingDotsTest, AShortPeriodIsRaisedToFitTheWaveAndKept) {
    Build(4);
    dots->repeatTime = 0.5f;
    dots->DOLoading();
    EXPECT_FLOAT_EQ(dots->repeatTime, 1.0f);
    dots->DOLoading();
    EXPECT_FLOAT_EQ(dots->repeatTime, 1.0f);
    const auto departures = Departures(150);
    ASSERT_GE(departures[0].size(), 2u);
    EXPECT_NEAR(departures[0][1] - departures[0][0], 60, 1);
}

TEST_F(LoadingDotsTest, DOLoadingPutsTheDotsBackAtTheirFirstSeenWorldPositions) {
    Build(3);
    std::vector<Vec3> first;
    for (Node* dot : dots->dots) first.push_back(dot->WorldPosition());

    // Mid-wave: every dot is back at once, and restarting many times never makes the row drift.
    dots->DOLoading();
    for (int restart = 0; restart < 6; ++restart) {
        for (int f = 0; f < 11 + restart; ++f) runtime.RunFrame();
        ASSERT_GT(Lift(0) + Lift(1), 0.5f) << "mid-air before the restart";
        dots->DOLoading();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(dots->dots[i]->WorldPosition(), first[i]) << restart << " " << i;
    }
    for (int f = 0; f < 50; ++f) runtime.RunFrame();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Lift(i), 0, 1e-3f) << i;

    // The positions are world positions: moving the parent does not move where they go back to.
    row->SetLocalPosition({500, 400, 0});
    dots->DOLoading();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(dots->dots[i]->WorldPosition(), first[i]) << i;
}

TEST_F(LoadingDotsTest, WithoutDotsTheWaveRunsAndDoesNothing) {
    Build(0);
    dots->repeatTime = 0.3f;
    dots->DOLoading();
    EXPECT_FLOAT_EQ(dots->repeatTime, 0.3f);
    for (int f = 0; f < 120; ++f) runtime.RunFrame();
    EXPECT_TRUE(dots->IsWaving());
    EXPECT_EQ(runtime.Tweens().ActiveCount(), 0u);
}

}  // namespace
}  // namespace sc
