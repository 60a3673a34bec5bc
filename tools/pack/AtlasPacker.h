// SPDX-License-Identifier: Apache-2.0
#pragma once
// AtlasPacker: places named pictures on atlas pages of at most 2048x2048 (shelves, tallest first)
// and writes the atlas manifest the app's SpriteAtlas reads:
//   {"pages": ["Cards_0.png", ...], "sprites": {"NAME": {"page", "x", "y", "w", "h"}}}
// Each sprite gets a one-pixel border copied from its own edge inside a 2-pixel gap, so that
// filtering at its edge never mixes in a neighbour. Equal inputs give equal pages.

#include <string>
#include <vector>

#include "tools/pack/Picture.h"

namespace sc::pack {

struct Placement {
    std::string name;
    int page = 0;
    int x = 0, y = 0, w = 0, h = 0;
};

struct Atlas {
    std::vector<Picture> pages;
    std::vector<Placement> placements;  // in the order the sprites were given
};

inline constexpr int kMaxAtlasPage = 2048;
inline constexpr int kAtlasPad = 2;

struct NamedPicture {
    std::string name;
    const Picture* picture;
};

// Throws PictureError for a repeated name or a picture larger than a page.
Atlas PackAtlas(const std::vector<NamedPicture>& sprites, int maxPage = kMaxAtlasPage);

// The manifest's JSON text, one page and one sprite a line; page files are "{stem}_{i}.png".
std::string AtlasManifest(const std::string& stem, const Atlas& atlas);

}  // namespace sc::pack
