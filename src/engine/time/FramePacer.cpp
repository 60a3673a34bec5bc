// SPDX-License-Identifier: Apache-2.0
#include "engine/time/FramePacer.h"

namespace sc {

void FramePacer::FrameStarted(double now) {
    if (!started_ || now - due_ > period_) {
        // With a 0.1 s period and due 1.0, 1.05 gives 1.1 but 1.15 gives 1.25.
        due_ = now + period_;
    } else {
        due_ += period_;
    }
    started_ = true;
}

}  // namespace sc
