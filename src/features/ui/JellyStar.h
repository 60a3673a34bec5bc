// SPDX-License-Identifier: Apache-2.0
#pragma once
// JellyStar: a decorative star whose scale wobbles endlessly from its first enable. Nothing else
// drives or stops it.

#include "engine/scene/Component.h"

namespace sc {

class JellyStar : public Component {
public:
    static constexpr const char* kTypeName = "JellyStar";
    static constexpr float kShakeSeconds = 1.0f;
    static constexpr float kStrength = 0.1f;
    static constexpr int kVibrato = 3;
    static constexpr float kRandomness = 20;

    void Start() override;
};

}  // namespace sc
