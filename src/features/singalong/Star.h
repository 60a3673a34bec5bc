// SPDX-License-Identifier: Apache-2.0
#pragma once
// Star: one twinkling star of the star layer. Every kBlinkPeriod seconds (the first time after a
// random delay of up to one period) it tints itself with a random saturated hue for a second and
// eases back. In sing mode each twinkle also flashes the light image behind it in a paler tint of
// the same hue and pulses its scale. Sing mode only changes what the next twinkle does; the stars
// do not follow the voice. NormalStar also stops the microphone that SingStar was given.

#include <cstdint>
#include <random>

#include "base/Types.h"
#include "engine/scene/Component.h"

namespace sc {

class Image;
class MicInput;

class Star : public Component {
public:
    static constexpr const char* kTypeName = "Star";
    static constexpr double kBlinkPeriod = 2.0;
    static constexpr float kTintSeconds = 1.0f;
    static constexpr float kReturnSeconds = 0.5f;
    static constexpr float kStarSaturation = 0.8f;
    static constexpr float kLightSaturation = 0.6f;
    static constexpr float kPulseScale = 1.2f;
    static constexpr Color kLightOff{1, 1, 1, 0};

    Star();

    MicInput* micInput = nullptr;  // set by SingStar
    Image* image = nullptr;        // this node's image, looked up at first-frame set-up
    bool isSing = false;
    Node* lightingImage =
        nullptr;  // set in the scene: the light behind the star (a node with an image)

    void Start() override;
    void SingStar(MicInput& mic);
    void NormalStar();
    // One twinkle; the timer calls it every kBlinkPeriod seconds.
    void Blink();

    // Random delays and hues come from this star's own generator, seeded from the system's entropy
    // source at construction; tests fix the sequence here.
    void SetSeed(uint32_t seed) { rng_.seed(seed); }

private:
    Image* LightImage() const;

    // Remembered by each twinkle for its return tweens.
    Color before_;
    Color beforeLight_;
    float scale_ = 1;
    std::mt19937 rng_;
};

}  // namespace sc
