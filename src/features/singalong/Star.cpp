// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/Star.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/MicInput.h"

namespace sc {

// Every star, in every launch, twinkles in its own sequence.
Star::Star() : rng_(std::random_device{}()) {
    ExposeField("isSing", &isSing);
    ExposeField("lightingImage", &lightingImage);
    ExposeField("micInput", &micInput);
    // The star's image is the one on its own node.
    Expose("image", [this] { return FieldValue{image ? &GetNode() : nullptr}; });
}

// Null when the light node is unset or has no image; callers then skip the flash.
Image* Star::LightImage() const {
    return lightingImage ? lightingImage->image.get() : nullptr;
}

void Star::Start() {
    TweenManager& tw = GetRuntime().Tweens();
    // Adds an image when the node has none, so Blink has something to tint after set-up.
    image = GetNode().image ? GetNode().image.get() : &GetNode().AddImage();
    tw.Complete(image);
    // A random first delay between 0 and 2 s keeps stars that start together from twinkling in
    // step.
    std::uniform_real_distribution<double> firstDelay(0.0, kBlinkPeriod);
    GetRuntime().Timers().Repeat(
        firstDelay(rng_), kBlinkPeriod, [this] { Blink(); }, this);
    if (Image* light = LightImage()) {
        tw.CompleteAndKill(light);
        light->color = kLightOff;
    }
}

// The microphone is kept as a bare pointer and NormalStar does not clear it, so it has to outlive
// the last NormalStar call.
void Star::SingStar(MicInput& mic) {
    isSing = true;
    micInput = &mic;
}

void Star::NormalStar() {
    isSing = false;
    if (micInput) micInput->Stop(0);
    // A running scale pulse is left to end by itself.
    if (Image* light = LightImage()) {
        GetRuntime().Tweens().CompleteAndKill(light);
        light->color = kLightOff;
    }
}

void Star::Blink() {
    if (!image) return;
    TweenManager& tw = GetRuntime().Tweens();
    // The resting colour is read before the new tint starts. Tint and return take 1.0 + 0.5 = 1.5
    // s of the 2 s period, so the star is back at rest by then; if they outlasted the period, a
    // half-tinted colour would be remembered and the star would drift from its own.
    before_ = image->color;
    std::uniform_real_distribution<float> hue(0.0f, 1.0f);
    const Color tint = ColorFromHSV(hue(rng_), kStarSaturation, 1, 1);

    // The callbacks use this star's remembered values; they do nothing once it is gone.
    const std::weak_ptr<const void> alive = LifeToken();
    Image* light = LightImage();
    if (isSing && light) {
        beforeLight_ = light->color;
        float h = 0, s = 0, v = 0;
        ColorToHSV(tint, h, s, v);
        // Only the hue carries over. For hue 0 the star goes to (1, 0.2, 0.2) and the light to (1,
        // 0.4, 0.4). Alpha 1 also makes the light visible, as it rests at alpha 0.
        const Color lightTint = ColorFromHSV(h, kLightSaturation, 1, 1);
        tw.CompleteAndKill(light);
        tw.Color(*light, lightTint, kTintSeconds)
            .SetEase(Ease::OutSine)
            .OnComplete([this, alive, light] {
                if (alive.expired()) return;
                TweenManager& t = GetRuntime().Tweens();
                t.CompleteAndKill(light);
                t.Color(*light, beforeLight_, kReturnSeconds).SetEase(Ease::InSine);
            });

        Node* lightNode = lightingImage;
        // Only x is read, and the return tween applies that one value, so the light's scale is
        // expected to be uniform: 1 grows to 1.2 and comes back to 1.
        scale_ = lightNode->localScale.x;
        tw.Kill(lightNode);
        tw.Scale(*lightNode, scale_ * kPulseScale, kTintSeconds)
            .SetEase(Ease::OutSine)
            .OnComplete([this, alive, lightNode] {
                if (alive.expired()) return;
                TweenManager& t = GetRuntime().Tweens();
                t.Kill(lightNode);
                t.Scale(*lightNode, scale_, kReturnSeconds).SetEase(Ease::InSine);
            });
    }

    Image* star = image;
    tw.CompleteAndKill(star);
    tw.Color(*star, tint, kTintSeconds).SetEase(Ease::OutSine).OnComplete([this, alive, star] {
        if (alive.expired()) return;
        TweenManager& t = GetRuntime().Tweens();
        t.CompleteAndKill(star);
        t.Color(*star, before_, kReturnSeconds).SetEase(Ease::InSine);
    });
}

}  // namespace sc
