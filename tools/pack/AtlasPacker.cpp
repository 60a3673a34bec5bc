// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/AtlasPacker.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>

#include "tools/pack/JsonLines.h"

namespace sc::pack {
namespace {

// Packing runs in two passes: the first gives each sprite a padded cell on a shelf and records how
// much of each page is used, the second makes the canvases and copies the pixels. Canvases wait
// for the second pass because a page is only as large as its shelves turned out, rounded up to a
// multiple of four (441 becomes 444). The manifest text is then built from the finished atlas
// alone, so it needs no access to the pictures.
int Round4(int v) {
    return (v + 3) / 4 * 4;
}

void CopyPixel(Picture& page, int x, int y, const Picture& from, int fx, int fy) {
    std::memcpy(page.At(x, y), from.At(fx, fy), 4);
}

// The picture at (x, y) with its edge rows, columns and corners repeated one pixel outwards.
void Blit(Picture& page, const Picture& p, int x, int y) {
    // The caller must leave at least one free pixel around the target, and p must have at least
    // one row and column, since corners are read at w - 1 and h - 1.
    const int w = p.width, h = p.height;
    for (int i = 0; i < w; ++i) {
        CopyPixel(page, x + i, y - 1, p, i, 0);
        CopyPixel(page, x + i, y + h, p, i, h - 1);
    }
    for (int j = 0; j < h; ++j) {
        CopyPixel(page, x - 1, y + j, p, 0, j);
        CopyPixel(page, x + w, y + j, p, w - 1, j);
        std::memcpy(page.At(x, y + j), p.At(0, j), static_cast<size_t>(w) * 4);
    }
    CopyPixel(page, x - 1, y - 1, p, 0, 0);
    CopyPixel(page, x + w, y - 1, p, w - 1, 0);
    CopyPixel(page, x - 1, y + h, p, 0, h - 1);
    CopyPixel(page, x + w, y + h, p, w - 1, h - 1);
}

}  // namespace

Atlas PackAtlas(const std::vector<NamedPicture>& sprites, int maxPage) {
    std::set<std::string> names;
    for (const NamedPicture& s : sprites) {
        if (!names.insert(s.name).second)
            throw PictureError("atlas: the sprite name " + s.name + " is used twice");
        // The padding counts too: with a 2048 page the widest sprite is 2044. Passing this check
        // means a sprite always fits an empty page, which the placing loop relies on.
        if (s.picture->width + 2 * kAtlasPad > maxPage ||
            s.picture->height + 2 * kAtlasPad > maxPage)
            throw PictureError("atlas: sprite " + s.name + " (" + std::to_string(s.picture->width) +
                               "x" + std::to_string(s.picture->height) + ") is larger than a " +
                               std::to_string(maxPage) + "x" + std::to_string(maxPage) + " page");
    }
    // Tallest first keeps the shelves tight; equal heights keep the given order.
    std::vector<size_t> order(sprites.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sprites[a].picture->height > sprites[b].picture->height;
    });

    struct PageUse {
        int usedW = 0, usedH = 0;
        std::vector<size_t> items;
    };
    std::vector<PageUse> pages;
    // Indexed by the given order, not the sorted one, so placements line up with the input.
    std::vector<Placement> placed(sprites.size());
    int x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        const int w = sprites[i].picture->width + 2 * kAtlasPad;
        const int h = sprites[i].picture->height + 2 * kAtlasPad;
        // With maxPage 100 and five 46x46 sprites, cells are 50x50: two fill the shelf at y 0, two
        // the shelf at y 50, and the fifth would need y 100, so it opens page 1.
        if (!pages.empty() && x + w > maxPage) {
            y += shelf;
            x = shelf = 0;
        }
        if (pages.empty() || y + h > maxPage) {
            pages.emplace_back();
            x = y = shelf = 0;
        }
        PageUse& page = pages.back();
        placed[i] = {
            sprites[i].name, static_cast<int>(pages.size() - 1), x + kAtlasPad,
            y + kAtlasPad,   sprites[i].picture->width,          sprites[i].picture->height};
        page.items.push_back(i);
        x += w;
        shelf = std::max(shelf, h);
        page.usedW = std::max(page.usedW, x);
        page.usedH = std::max(page.usedH, y + shelf);
    }
    Atlas atlas;
    for (const PageUse& use : pages) {
        Picture canvas(Round4(use.usedW), Round4(use.usedH));
        for (size_t i : use.items) Blit(canvas, *sprites[i].picture, placed[i].x, placed[i].y);
        atlas.pages.push_back(std::move(canvas));
    }
    atlas.placements = std::move(placed);
    return atlas;
}

std::string AtlasManifest(const std::string& stem, const Atlas& atlas) {
    JsonLines doc;
    std::vector<std::string> pages;
    for (size_t i = 0; i < atlas.pages.size(); ++i)
        pages.push_back(JsonLines::Value(stem + "_" + std::to_string(i) + ".png"));
    doc.Array("pages", pages);
    std::vector<std::pair<std::string, std::string>> sprites;
    for (const Placement& p : atlas.placements) {
        // Object keeps this field order; a plain nlohmann object would sort its keys and put "h"
        // first.
        sprites.emplace_back(
            p.name,
            JsonLines::Object({{"page", p.page}, {"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}}));
    }
    doc.Members("sprites", sprites);
    return doc.Text();
}

}  // namespace sc::pack
