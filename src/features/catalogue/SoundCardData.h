// SPDX-License-Identifier: Apache-2.0
#pragma once
// SoundCardData: the card catalogue, one item per card of every pack in authoring order. It is
// loaded once from a JSON file ({"m_Items": [{"id", "pack", "no", "title", "youtube_url", "word",
// "prefix"}, ...]}) and never changes, so it may be read from any thread.
//
// Loading checks what the rest of the system relies on: every pack number from 1 to the highest
// has items, the card numbers of a pack run 1, 2, 3 ..., all items of a pack share one prefix, and
// no prefix holds a path separator (prefixes are parts of file names).
// Any failure is one CatalogueError naming the file, the item (index and id) and the problem.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/catalogue/CatalogueError.h"

namespace sc {

struct SoundCardData {
    struct Item {
        int32_t id = 0;           // not read by any operation
        int32_t pack = 0;         // pack number, from 1
        int32_t no = 0;           // card number within the pack, from 1
        std::string title;        // not read by any operation
        std::string youtube_url;  // not read by any operation
        std::string word;
        std::string prefix;  // resource prefix of the pack, may be empty
    };

    std::vector<Item> m_Items;

    static SoundCardData LoadFromFile(const std::string& path);
    // Parses and checks catalogue JSON; `sourceName` names the file in error messages.
    static SoundCardData FromJson(std::string_view json, std::string_view sourceName);
    // Checks the catalogue rules above; throws CatalogueError naming `sourceName`.
    void Validate(std::string_view sourceName) const;
};

}  // namespace sc
