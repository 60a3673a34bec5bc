// SPDX-License-Identifier: Apache-2.0
#pragma once
// Builds the view models from the catalogue: one ModelPack per pack number from 1 to the highest
// (the pack selector's build step), and one ModelSoundCard per word of an opened pack.

#include <vector>

#include "features/catalogue/ModelPack.h"
#include "features/catalogue/ModelSoundCard.h"
#include "features/catalogue/SoundCardData.h"

namespace sc {

// Pack P's items are ordered by card number (equal numbers keep authoring order); the pack takes
// the words in that order and the prefix of the first. Items with a pack number below 1 are not
// part of any pack. Throws CatalogueError when a pack number up to the highest has no items.
std::vector<ModelPack> BuildPackModels(const SoundCardData& data);

// Position i gets the video base name of card i + 1 with the pack's prefix, the word words[i],
// and shows its back.
std::vector<ModelSoundCard> BuildCardModels(const ModelPack& pack);

}  // namespace sc
