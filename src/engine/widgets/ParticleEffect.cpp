// SPDX-License-Identifier: Apache-2.0
#include "engine/widgets/ParticleEffect.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {

// Emits particles at a steady rate while playing and moves, spins and fades the live ones on each
// Update, which goes on after Stop until they expire. Emit reuses the first dead slot in
// particles_ and creates a node only when none is free, so the pool grows up to maxParticles and
// does not shrink. Play, Stop and Clear reach the child effects through ForChildren.
ParticleEffect::ParticleEffect() {
    Expose("isPlaying", [this] { return FieldValue{playing_}; });
    Expose("liveCount", [this] { return FieldValue{static_cast<double>(LiveCount())}; });
}

template <class F>
void ParticleEffect::ForChildren(F f) {
    std::vector<ParticleEffect*> effects;
    GetNode().GetComponentsInChildren(effects);
    for (ParticleEffect* e : effects) {
        if (e != this) f(*e);
    }
}

void ParticleEffect::Play() {
    playing_ = true;
    ForChildren([](ParticleEffect& e) { e.playing_ = true; });
}

void ParticleEffect::Stop(bool withChildren) {
    playing_ = false;
    // Drops the fraction of a particle already due, so a later Play waits a full interval before
    // its first one.
    accumulator_ = 0;
    // Passes false because this walk visits the child effects itself; true would make each of them
    // search its own children again.
    if (withChildren) ForChildren([](ParticleEffect& e) { e.Stop(false); });
}

void ParticleEffect::Clear(bool withChildren) {
    for (auto& p : particles_) {
        p.live = false;
        if (p.node) p.node->SetActive(false);
    }
    if (withChildren) ForChildren([](ParticleEffect& e) { e.Clear(false); });
}

int ParticleEffect::LiveCount() const {
    int n = 0;
    for (const auto& p : particles_) n += p.live ? 1 : 0;
    return n;
}

void ParticleEffect::Emit() {
    Particle* slot = nullptr;
    for (auto& p : particles_) {
        if (!p.live) {
            slot = &p;
            break;
        }
    }
    if (!slot) {
        if (static_cast<int>(particles_.size()) >= maxParticles) return;
        Node& n = GetNode().CreateChild("particle");
        n.AddImage().raycastTarget = false;
        Particle fresh;
        fresh.node = &n;
        particles_.push_back(fresh);
        // Taken after push_back, which may move the whole vector.
        slot = &particles_.back();
    }
    std::uniform_real_distribution<float> unit(0, 1);
    const Vec2 area = GetNode().RectSize();
    Node& n = *slot->node;
    n.SetActive(true);
    n.image->sprite = sprite;
    n.image->color = color;
    // Between 0.6 and 1.4 times size, so 21.6 to 50.4 for 36. The order of the draws from rng_
    // matters: changing it changes the paths a given seed produces.
    const float s = size * (0.6f + 0.8f * unit(rng_));
    n.SetSize(s, s);
    n.SetLocalPosition({(unit(rng_) - 0.5f) * area.x, -area.y / 2, 0});
    n.localEuler = {0, 0, unit(rng_) * 360};
    slot->age = 0;
    slot->life = lifetime * (0.7f + 0.6f * unit(rng_));
    slot->velocity = {(unit(rng_) - 0.5f) * speed * 0.6f, speed * (0.7f + 0.6f * unit(rng_))};
    slot->spin = (unit(rng_) - 0.5f) * 120;
    slot->live = true;
}

void ParticleEffect::Update() {
    const float dt = GetRuntime().GetClock().DeltaTime();
    if (playing_) {
        accumulator_ += dt * ratePerSecond;
        // A long frame emits several: 0.5 s at 6 per second gives 3. The remainder carries over to
        // the next frame.
        while (accumulator_ >= 1) {
            accumulator_ -= 1;
            Emit();
        }
    }
    for (auto& p : particles_) {
        if (!p.live) continue;
        p.age += dt;
        if (p.age >= p.life) {
            p.live = false;
            p.node->SetActive(false);
            continue;
        }
        Node& n = *p.node;
        const Vec3 lp = n.LocalPosition();
        n.SetLocalPosition({lp.x + p.velocity.x * dt, lp.y + p.velocity.y * dt, 0});
        n.localEuler.z += p.spin * dt;
        const float t = p.age / p.life;
        // Rises to full over the first fifth of the life and then falls to zero: t = 0.1 and t =
        // 0.6 both give half of color.a.
        n.image->color.a = color.a * (t < 0.2f ? t / 0.2f : (1 - t) / 0.8f);
    }
}

}  // namespace sc
