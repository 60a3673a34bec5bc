// SPDX-License-Identifier: Apache-2.0
#pragma once
// LoadingDots: the loading indicator's row of dots, bouncing one after another in a wave that
// repeats at a fixed period. DOLoading puts the dots back where they were first seen, shows them
// and restarts the wave; the wave then runs until the next DOLoading (the video controller hides
// the indicator by fading its canvas group) or until StopLoading, which takes the dots away when
// there is nothing more to wait for (a download that failed).

#include <vector>

#include "base/Types.h"
#include "engine/routine/TimerScheduler.h"
#include "engine/scene/Component.h"

namespace sc {

class LoadingDots : public Component {
public:
    static constexpr const char* kTypeName = "LoadingDots";

    LoadingDots();

    float repeatTime = 1.0f;     // seconds between waves; raised to fit a whole wave
    float bounceTime = 0.25f;    // one dot's rise and fall; half of it staggers the dots
    float bounceHeight = 10.0f;  // world units
    std::vector<Node*> dots;     // in wave order

    void Start() override;
    void DOLoading();
    void StopLoading();
    void Animate();

    // The world positions recorded at first enable, in the order of `dots`.
    const std::vector<Vec3>& OriginalPositions() const { return original_pos; }
    bool IsWaving() const;

private:
    // Ends the wave and puts the dots back where they were first seen.
    void ResetWave();
    std::vector<Vec3> original_pos;
    TimerId timer_ = kNoTimer;
};

}  // namespace sc
