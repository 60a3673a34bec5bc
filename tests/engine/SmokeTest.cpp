// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "base/Types.h"

// Converts one HSV colour to a Color and back, expecting each component within 1e-4.
TEST(MathTypes, HsvRoundTrip) {
    const sc::Color c = sc::ColorFromHSV(0.3f, 0.8f, 1.0f);
    float h, s, v;
    sc::ColorToHSV(c, h, s, v);
    EXPECT_NEAR(h, 0.3f, 1e-4);
    EXPECT_NEAR(s, 0.8f, 1e-4);
    EXPECT_NEAR(v, 1.0f, 1e-4);
}
