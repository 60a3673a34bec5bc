// SPDX-License-Identifier: Apache-2.0
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "base/Log.h"
#include "engine/scene/Node.h"
#include "ports/Audio.h"

namespace sc {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180;

// Lerps from the value read at start to `to`.
template <class T, class Get, class Set>
Tween::Animator Lerping(Get get, Set set, T to) {
    // The closure keeps its own start value between calls, hence mutable. The getter runs once, at
    // Begin; after that each step depends only on from, to and the eased progress, not on what
    // others wrote to the property.
    return [get = std::move(get), set = std::move(set), to, from = T{}](TweenPhase phase,
                                                                        float t) mutable {
        if (phase == TweenPhase::Begin) {
            from = get();
        } else {
            set(Lerp(from, to, t));
        }
    };
}

// Lerps one axis of a Vec3 property, re-reading the others each step.
template <class Get, class Set>
Tween::Animator AxisLerping(Get get, Set set, float Vec3::*axis, float to) {
    return [get, set, axis, to, from = 0.0f](TweenPhase phase, float t) mutable {
        // The fresh read lets an x and a y tween run on one property together: each writes back
        // the other's latest value instead of an old copy.
        Vec3 v = get();
        if (phase == TweenPhase::Begin) {
            from = v.*axis;
        } else {
            v.*axis = Lerp(from, to, t);
            set(v);
        }
    };
}

// The remainder lies within -180..180: from 350 to 10 the difference is -340, which becomes 20,
// and from 0 to 270 it becomes -90.
float ShortestDelta(float from, float to) {
    return std::remainder(to - from, 360.0f);
}

}  // namespace

TweenManager::~TweenManager() {
    // Callbacks may hold TweenRefs of other tweens; releasing them all breaks any cycle.
    for (auto& t : tweens_) t->Release();
    for (auto& t : pending_) t->Release();
}

// Makes the tween and queues it. During an Update it goes to pending_, so tweens_ keeps its size
// while it is walked, and the tween first runs in the next Update. A null life gives an empty
// token and a tween that is not tied to any object's lifetime.
TweenRef TweenManager::Add(const void* target, const Lifetime* life, float duration,
                           Tween::Animator animator) {
    SC_CHECK_THREAD(thread_, "TweenManager: making a tween");
    auto tween =
        std::make_shared<Tween>(target, life ? life->LifeToken() : std::weak_ptr<const void>{},
                                life != nullptr, duration, std::move(animator));
    (updating_ ? pending_ : tweens_).push_back(tween);
    return TweenRef(std::move(tween));
}

void TweenManager::Update(float dt) {
    SC_CHECK_THREAD(thread_, "TweenManager::Update");
    if (updating_) return;  // a callback cannot run a nested update
    updating_ = true;
    // A negative dt counts as zero. The tweens are still advanced then, so one without a delay
    // starts, and a finite one of zero length ends.
    const double delta = dt > 0 ? dt : 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = *tweens_[i];
        try {
            t.Advance(delta);
        } catch (const std::exception& e) {
            log::Error("Tween: {}", e.what());
            // Killing it here has the sweep below remove it, so it does not throw again on each
            // frame, and the tweens after it still run.
            t.Kill();
        }
    }
    // Cleared before the callbacks are released, so a tween made by a captured object's destructor
    // goes straight into tweens_ and not into pending_.
    updating_ = false;
    // Ended tweens leave the list before their callbacks are released: a captured object's
    // destructor may call back into the manager, and must find the list whole.
    size_t kept = 0;
    for (auto& t : tweens_) {
        // A target may die after its tween had its turn, or be the target of a tween killed by a
        // later one, so the whole list is checked after the walk.
        if (t->IsDone() || t->TargetGone()) {
            retired_.push_back(std::move(t));
        } else {
            // Survivors slide down in order, which keeps updates in creation order. While nothing
            // has been retired a pointer is moved onto itself, which shared_ptr leaves unchanged.
            tweens_[kept++] = std::move(t);
        }
    }
    tweens_.resize(kept);
    // Pending tweens join even if they were already killed; the sweep of the next Update takes
    // those out.
    tweens_.insert(tweens_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    for (auto& t : retired_) t->Release();
    retired_.clear();
}

template <class Action>
int TweenManager::ForTarget(const void* target, Action action) {
    SC_CHECK_THREAD(thread_, "TweenManager: killing or completing tweens");
    int count = 0;
    // By index: an animator's setter may add tweens while we walk.
    for (auto* list : {&tweens_, &pending_}) {
        for (size_t i = 0; i < list->size(); ++i) {
            Tween& t = *(*list)[i];
            // Ended tweens stay listed until the sweep, so the active check keeps them from being
            // acted on or counted twice.
            if (t.target_ != target || !t.IsActive()) continue;
            action(t);
            ++count;
        }
    }
    return count;
}

// Only marks the tweens as done. They leave the list and drop their callbacks in an Update, so
// killing from inside a callback does not destroy the function that is running.
int TweenManager::Kill(const void* target) {
    return ForTarget(target, [](Tween& t) { t.Kill(); });
}

int TweenManager::Complete(const void* target) {
    return ForTarget(target, [](Tween& t) { t.Complete(); });
}

int TweenManager::CompleteAndKill(const void* target) {
    return ForTarget(target, [](Tween& t) {
        t.Complete();
        t.Kill();
    });
}

// Counts by state and not by list size, as both lists can hold tweens that have ended but were not
// swept yet.
size_t TweenManager::ActiveCount() const {
    auto active = [](const std::shared_ptr<Tween>& t) { return t->IsActive(); };
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), active) +
                               std::count_if(pending_.begin(), pending_.end(), active));
}

// Transforms.

TweenRef TweenManager::Move(Node& node, Vec3 world, float duration) {
    // The animators keep a bare pointer. The node is also passed as the life, and a tween checks
    // that before it calls its animator, so the pointer is not used after the node is gone.
    Node* n = &node;
    return Add(n, n, duration,
               Lerping([n] { return n->WorldPosition(); }, [n](Vec3 v) { n->SetWorldPosition(v); },
                       world));
}

TweenRef TweenManager::MoveX(Node& node, float x, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               AxisLerping([n] { return n->WorldPosition(); },
                           [n](Vec3 v) { n->SetWorldPosition(v); }, &Vec3::x, x));
}

TweenRef TweenManager::MoveY(Node& node, float y, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               AxisLerping([n] { return n->WorldPosition(); },
                           [n](Vec3 v) { n->SetWorldPosition(v); }, &Vec3::y, y));
}

TweenRef TweenManager::MoveZ(Node& node, float z, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               AxisLerping([n] { return n->WorldPosition(); },
                           [n](Vec3 v) { n->SetWorldPosition(v); }, &Vec3::z, z));
}

// The target is the node, as for the world moves, so a kill on the node stops both kinds. Two
// tweens that write the same position overwrite each other, and the one created later wins each
// frame.
TweenRef TweenManager::LocalMove(Node& node, Vec3 local, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               Lerping([n] { return n->LocalPosition(); }, [n](Vec3 v) { n->SetLocalPosition(v); },
                       local));
}

TweenRef TweenManager::LocalMoveX(Node& node, float x, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               AxisLerping([n] { return n->LocalPosition(); },
                           [n](Vec3 v) { n->SetLocalPosition(v); }, &Vec3::x, x));
}

TweenRef TweenManager::LocalMoveY(Node& node, float y, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               AxisLerping([n] { return n->LocalPosition(); },
                           [n](Vec3 v) { n->SetLocalPosition(v); }, &Vec3::y, y));
}

TweenRef TweenManager::LocalMoveZ(Node& node, float z, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               AxisLerping([n] { return n->LocalPosition(); },
                           [n](Vec3 v) { n->SetLocalPosition(v); }, &Vec3::z, z));
}

TweenRef TweenManager::LocalRotate(Node& node, Vec3 euler, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               [n, to = euler, from = Vec3{}, delta = Vec3{}](TweenPhase phase, float t) mutable {
                   if (phase == TweenPhase::Begin) {
                       from = n->localEuler;
                       // The turn is fixed when the tween starts, after its delay. From 350 to 10
                       // the delta is 20, so the angle climbs towards 370 and the last write sets
                       // 10.
                       delta = {ShortestDelta(from.x, to.x), ShortestDelta(from.y, to.y),
                                ShortestDelta(from.z, to.z)};
                   } else {
                       // The end lands on the requested angles, not on an equal one 360 degrees
                       // away.
                       n->localEuler = t == 1.0f ? to : from + delta * t;
                   }
               });
}

TweenRef TweenManager::Scale(Node& node, Vec3 scale, float duration) {
    Node* n = &node;
    return Add(n, n, duration,
               Lerping([n] { return n->localScale; }, [n](Vec3 v) { n->localScale = v; }, scale));
}

TweenRef TweenManager::Scale(Node& node, float scale, float duration) {
    return Scale(node, Vec3{scale, scale, scale}, duration);
}

// The vibrato counts half waves of the sine: 10 gives five swings towards the punch and five away
// from it, and values below 1 count as 1. An elasticity of 0 removes the swings away.
TweenRef TweenManager::PunchScale(Node& node, Vec3 punch, float duration, int vibrato,
                                  float elasticity) {
    Node* n = &node;
    const float swings = static_cast<float>(std::max(vibrato, 1));
    elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    return Add(n, n, duration,
               [n, punch, swings, elasticity, from = Vec3{}](TweenPhase phase, float t) mutable {
                   if (phase == TweenPhase::Begin) {
                       from = n->localScale;
                       return;
                   }
                   // Out-elastic passes 1 on its way, where 1 - t would turn negative and flip the
                   // punch.
                   t = std::clamp(t, 0.0f, 1.0f);
                   float swing = std::sin(std::numbers::pi_v<float> * swings * t);
                   if (swing < 0) swing *= elasticity;
                   // With 10 swings, t = 0.05 gives a sine of 1 and adds 0.95 of the punch. At t =
                   // 0.15 the sine is -1, so an elasticity of 0.5 adds -0.425 of it. At t = 1 the
                   // factor is 0 and the start scale is left.
                   n->localScale = from + punch * (swing * (1 - t));
               });
}

TweenRef TweenManager::ShakeScale(Node& node, float duration, Vec3 strength, int vibrato,
                                  float randomness, bool fadeOut) {
    Node* n = &node;
    // A vibrato of 10 over 0.5 s gives 5 points. At least two are made, so even a very short shake
    // moves.
    const int count = std::max(2, static_cast<int>(std::lround(std::max(vibrato, 0) * duration)));
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    std::uniform_real_distribution<float> turn(-randomness, randomness);
    std::uniform_real_distribution<float> unit(-1, 1);
    // The path: the start, `count` random points, the start again.
    std::vector<Vec3> points(static_cast<size_t>(count) + 2);
    // All points are drawn now, not when the tween starts, so a later Seed does not change this
    // shake. The order of the draws matters too: changing it gives another path for the same seed.
    float angle = std::uniform_real_distribution<float>(0, 360)(rng_);
    for (int i = 1; i <= count; ++i) {
        // With five points the fading sizes are 1, 0.8, 0.6, 0.4 and 0.2.
        const float size = fadeOut ? static_cast<float>(count - i + 1) / count : 1.0f;
        const float a = angle * kDegToRad;
        points[i] =
            Vec3{std::cos(a) * strength.x, std::sin(a) * strength.y, unit(rng_) * strength.z} *
            size;
        // Half a turn sends the next point to the opposite side of the start scale. With a
        // randomness of 0 the x and y offsets alternate along one line.
        angle += 180 + turn(rng_);
    }
    return Add(
        n, n, duration,
        [n, points = std::move(points), from = Vec3{}](TweenPhase phase, float t) mutable {
            if (phase == TweenPhase::Begin) {
                from = n->localScale;
                return;
            }
            const float along = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(points.size() - 1);
            // Five random points make seven in all, so t = 0.5 gives along = 3 and lands on
            // points[3]. At t = 1 along is 6; the limit holds i at 5, so i + 1 stays in range and
            // the blend is fully on the last point.
            const size_t i = std::min(static_cast<size_t>(along), points.size() - 2);
            n->localScale = from + Lerp(points[i], points[i + 1], along - static_cast<float>(i));
        });
}

// Parts.

TweenRef TweenManager::Color(Image& image, sc::Color color, float duration) {
    // The target is the image and not its node, so the two are killed separately. This tween
    // writes the whole colour, alpha included; with a Fade running on the same image, the later
    // created of the two sets the alpha.
    Image* p = &image;
    return Add(p, p, duration,
               Lerping([p] { return p->color; }, [p](sc::Color c) { p->color = c; }, color));
}

// Touches only the alpha, so code that changes the other channels meanwhile is not overwritten.
TweenRef TweenManager::Fade(Image& image, float alpha, float duration) {
    Image* p = &image;
    return Add(p, p, duration,
               Lerping([p] { return p->color.a; }, [p](float a) { p->color.a = a; }, alpha));
}

TweenRef TweenManager::Color(Text& text, sc::Color color, float duration) {
    Text* p = &text;
    return Add(p, p, duration,
               Lerping([p] { return p->color; }, [p](sc::Color c) { p->color = c; }, color));
}

TweenRef TweenManager::Fade(Text& text, float alpha, float duration) {
    Text* p = &text;
    return Add(p, p, duration,
               Lerping([p] { return p->color.a; }, [p](float a) { p->color.a = a; }, alpha));
}

TweenRef TweenManager::Fade(CanvasGroup& group, float alpha, float duration) {
    CanvasGroup* p = &group;
    return Add(p, p, duration,
               Lerping([p] { return p->alpha; }, [p](float a) { p->alpha = a; }, alpha));
}

// The volume is read through the source when the tween starts, so a delayed fade begins from the
// volume of that moment.
TweenRef TweenManager::Volume(IAudioSource& source, float volume, float duration) {
    IAudioSource* p = &source;
    return Add(p, p, duration,
               Lerping([p] { return p->Volume(); }, [p](float v) { p->SetVolume(v); }, volume));
}

// The key is only compared, never dereferenced, so any unique address will do. The getter is
// called once, at the start, and the setter at every step.
TweenRef TweenManager::Float(const void* key, std::function<float()> getter,
                             std::function<void(float)> setter, float end, float duration,
                             const Lifetime* life) {
    return Add(key, life, duration, Lerping(std::move(getter), std::move(setter), end));
}

}  // namespace sc
