// SPDX-License-Identifier: Apache-2.0
#include "features/ui/JellyStar.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

void JellyStar::Start() {
    // Yoyo plays alternate loops backwards, so each shake runs into its own reverse and the scale
    // does not jump between loops.
    GetRuntime()
        .Tweens()
        .ShakeScale(GetNode(), kShakeSeconds, {kStrength, kStrength, kStrength}, kVibrato,
                    kRandomness,
                    /*fadeOut=*/true)
        .SetEase(Ease::Flash)
        .SetLoops(Tween::kEndless, LoopType::Yoyo);
}

}  // namespace sc
