// SPDX-License-Identifier: Apache-2.0
#pragma once
// TweenManager: owns every tween and advances them once per frame (after the routines, before the
// timed calls). Tweens are grouped by target, the animated object's address: a Node for its
// transform, an Image, a Text, a CanvasGroup, an IAudioSource, or any key for Float tweens. So
// killing an image's tweens leaves the tweens of its node's transform alone.
//
//   Kill(target)             stops them where they are; no callbacks
//   Complete(target)         jumps them to their end values, runs none of their callbacks, and
//                            ends them
//   CompleteAndKill(target)  the same: completing already ends a tween
//
// Callbacks may create tweens (they start at the next Update) and kill or complete any tween,
// their own included. A tween whose callback or animator throws is logged and killed.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "base/Lifetime.h"
#include "base/ThreadCheck.h"
#include "base/Types.h"
#include "engine/tween/TweenRef.h"

namespace sc {

class Node;
class Image;
class Text;
class CanvasGroup;
class IAudioSource;

class TweenManager {
public:
    static constexpr uint32_t kDefaultSeed = 5489;

    explicit TweenManager(uint32_t seed = kDefaultSeed) : rng_(seed) {}
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Advances every tween by `dt` seconds, in creation order.
    void Update(float dt);

    // The number of tweens of `target` that were stopped.
    int Kill(const void* target);
    int Complete(const void* target);
    int CompleteAndKill(const void* target);
    // Tweens not yet ended, waiting ones included.
    size_t ActiveCount() const;
    // Reseeds the random source of shakes.
    void Seed(uint32_t seed) { rng_.seed(seed); }

    // Transform tweens; the target is the node. Move* work in world space, LocalMove* in the
    // parent's space; the single-axis forms leave the other axes free for other tweens.
    TweenRef Move(Node& node, Vec3 world, float duration);
    TweenRef MoveX(Node& node, float x, float duration);
    TweenRef MoveY(Node& node, float y, float duration);
    TweenRef MoveZ(Node& node, float z, float duration);
    TweenRef LocalMove(Node& node, Vec3 local, float duration);
    TweenRef LocalMoveX(Node& node, float x, float duration);
    TweenRef LocalMoveY(Node& node, float y, float duration);
    TweenRef LocalMoveZ(Node& node, float z, float duration);
    // Euler angles in degrees; each axis turns the shorter way round and ends exactly at `euler`.
    TweenRef LocalRotate(Node& node, Vec3 euler, float duration);
    TweenRef Scale(Node& node, Vec3 scale, float duration);
    TweenRef Scale(Node& node, float scale, float duration);
    // Swings the scale `vibrato` times towards start + punch, and (times `elasticity`) away from
    // it, with the swings shrinking to nothing: it ends at the start scale.
    TweenRef PunchScale(Node& node, Vec3 punch, float duration, int vibrato = 10,
                        float elasticity = 1);
    // Jumps the scale between random points around the start scale, about `vibrato` per second,
    // each at `strength` (shrinking when `fadeOut`), turning 180 ± `randomness` degrees from the
    // last. Ends at the start scale. The points come from the manager's seeded random source.
    TweenRef ShakeScale(Node& node, float duration, Vec3 strength, int vibrato = 10,
                        float randomness = 90, bool fadeOut = true);

    TweenRef Color(Image& image, sc::Color color, float duration);
    TweenRef Fade(Image& image, float alpha, float duration);
    TweenRef Color(Text& text, sc::Color color, float duration);
    TweenRef Fade(Text& text, float alpha, float duration);
    TweenRef Fade(CanvasGroup& group, float alpha, float duration);
    TweenRef Volume(IAudioSource& source, float volume, float duration);
    // A value reached through a getter and a setter, grouped under `key`. With `life`, the tween is
    // dropped when that object is destroyed; without, the caller keeps getter and setter valid.
    TweenRef Float(const void* key, std::function<float()> getter,
                   std::function<void(float)> setter, float end, float duration,
                   const Lifetime* life = nullptr);

private:
    TweenRef Add(const void* target, const Lifetime* life, float duration,
                 Tween::Animator animator);
    template <class Action>
    int ForTarget(const void* target, Action action);

    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Tween>> pending_;  // created during Update; join after it
    std::vector<std::shared_ptr<Tween>> retired_;  // ended this Update; kept for its capacity
    bool updating_ = false;
    std::mt19937 rng_;
    ThreadOwner thread_;  // the main thread: tweens are made, run and killed there
};

}  // namespace sc
