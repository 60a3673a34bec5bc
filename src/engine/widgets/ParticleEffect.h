// SPDX-License-Identifier: Apache-2.0
#pragma once
// ParticleEffect: a small emitter of sprite-shaped particles that rise, drift, spin and fade inside
// its node's rectangle. Play starts emitting, Stop stops emitting (live particles finish), Clear
// removes the live particles; both act on child effects too. Particles are pooled nodes.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Parts.h"

namespace sc {

class ParticleEffect : public Component {
public:
    static constexpr const char* kTypeName = "ParticleEffect";

    ParticleEffect();

    std::shared_ptr<const Sprite> sprite;
    float ratePerSecond = 6;
    float lifetime = 3.0f;
    float size = 36;
    float speed = 70;  // layout units per second, upwards
    int maxParticles = 40;
    Color color{1, 1, 1, 0.9f};

    void Play();
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    bool IsPlaying() const { return playing_; }
    int LiveCount() const;
    // The particles' paths come from a generator with a fixed default seed.
    void SetSeed(uint32_t seed) { rng_.seed(seed); }

    void Update() override;

private:
    struct Particle {
        Node* node = nullptr;
        float age = 0;
        float life = 0;
        Vec2 velocity;
        float spin = 0;
        bool live = false;
    };
    void Emit();
    template <class F>
    void ForChildren(F f);

    std::vector<Particle> particles_;
    bool playing_ = false;
    float accumulator_ = 0;
    std::mt19937 rng_{7};
};

}  // namespace sc
