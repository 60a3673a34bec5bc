// SPDX-License-Identifier: Apache-2.0
// The decorative star: an endless scale shake from its first enable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/ui/JellyStar.h"

namespace sc {
namespace {

// Runs a single node for 600 frames and keeps the largest distance of its x scale from 1, so the
// wobble is bounded from below and above without fixing its curve. Tween counts on the node's
// runtime show that it starts late and never ends.
TEST(JellyStarTest, ShakesItsScaleEndlesslyFromItsFirstEnable) {
    Runtime runtime;
    Node& star = runtime.CreateRoot("Star");
    star.AddComponent<JellyStar>();
    EXPECT_EQ(runtime.Tweens().ActiveCount(), 0u) << "nothing before the first enable";

    float largest = 0;
    for (int f = 0; f < 600; ++f) {
        runtime.RunFrame();
        largest = std::max(largest, std::fabs(star.localScale.x - 1.0f));
    }
    EXPECT_GT(largest, 0.01f) << "the scale wobbles";
    EXPECT_LE(largest, 0.1f + 1e-4f) << "within the shake's strength";
    EXPECT_EQ(runtime.Tweens().Kill(&star), 1) << "one shake, still running after 10 s";
}

}  // namespace
}  // namespace sc
