// SPDX-License-Identifier: Apache-2.0
#include "core/RandomSeeds.h"

#include "core/Settings.h"

namespace sc {

// Mixes the settings' seed with stream + index into a 32-bit seed. Only that sum counts: Tweens
// with index 1 would share the seed of Particles with index 0.
std::optional<uint32_t> SourceSeed(const Settings& settings, RandomStream stream, uint32_t index) {
    if (!settings.seed) return std::nullopt;
    // SplitMix64's finaliser: neighbouring streams get unrelated seeds.
    uint64_t z = (static_cast<uint64_t>(*settings.seed) << 32) +
                 (static_cast<uint32_t>(stream) + index) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

}  // namespace sc
