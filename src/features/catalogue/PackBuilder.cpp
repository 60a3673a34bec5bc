// SPDX-License-Identifier: Apache-2.0
#include "features/catalogue/PackBuilder.h"

#include <algorithm>
#include <string>

#include "features/catalogue/NamingRules.h"

namespace sc {

std::vector<ModelPack> BuildPackModels(const SoundCardData& data) {
    // One stable sort by (pack, no) instead of a scan of the catalogue per pack number; nothing is
    // allocated by pack number, so a wild number cannot blow up memory.
    std::vector<const SoundCardData::Item*> items;
    items.reserve(data.m_Items.size());
    for (const SoundCardData::Item& item : data.m_Items) {
        if (item.pack >= 1) items.push_back(&item);
    }
    std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) {
        return a->pack != b->pack ? a->pack < b->pack : a->no < b->no;
    });

    std::vector<ModelPack> packs;
    size_t begin = 0;
    while (begin < items.size()) {
        const int pack = items[begin]->pack;
        const int expected = static_cast<int>(packs.size()) + 1;
        if (pack != expected) {
            throw CatalogueError("catalogue: pack " + std::to_string(expected) + " has no items");
        }
        ModelPack& model = packs.emplace_back();
        model.cardSpriteName = PackSpriteName(pack);
        model.cardBGName = PackBackgroundSpriteName(pack);
        model.preFix = items[begin]->prefix;
        for (; begin < items.size() && items[begin]->pack == pack; ++begin) {
            model.words.push_back(items[begin]->word);
        }
    }
    return packs;
}

std::vector<ModelSoundCard> BuildCardModels(const ModelPack& pack) {
    std::vector<ModelSoundCard> cards(pack.words.size());
    for (size_t i = 0; i < cards.size(); ++i) {
        cards[i].videoName = VideoBaseName(pack.preFix, static_cast<int>(i) + 1);
        cards[i].word = pack.words[i];
    }
    return cards;
}

}  // namespace sc
