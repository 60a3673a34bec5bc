// SPDX-License-Identifier: Apache-2.0
#pragma once
// The seeds of the app's random sources when it runs with --seed N: every source gets a sequence
// of its own, the same on every run with that N, so that runs (and their screenshots) repeat.
// Without --seed each source keeps its default (the stars and the scores a new seed each launch).

#include <cstdint>
#include <optional>

namespace sc {

struct Settings;

// The random sources, one stream each; a numbered source (the stars) adds its index.
enum class RandomStream : uint32_t {
    Tweens = 1,
    Particles = 2,
    Scores = 3,
    GatePlaces = 4,
    Stars = 100
};

// The seed for `stream` + `index` under the settings' seed; nullopt without --seed.
std::optional<uint32_t> SourceSeed(const Settings& settings, RandomStream stream,
                                   uint32_t index = 0);

}  // namespace sc
