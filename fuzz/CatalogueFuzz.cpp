// SPDX-License-Identifier: Apache-2.0
// The catalogue loader on arbitrary JSON, through to the pack and card models and every name
// formed from them. A catalogue that loads must build its packs without error: the loader's
// checks are what the pack selector and the deck rely on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "features/catalogue/NamingRules.h"
#include "features/catalogue/PackBuilder.h"
#include "features/catalogue/SoundCardData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    sc::SoundCardData catalogue;
    try {
        catalogue = sc::SoundCardData::FromJson(json, "Catalogue.json");
    } catch (const sc::CatalogueError&) {
        return 0;
    }
    std::vector<sc::ModelPack> packs;
    try {
        packs = sc::BuildPackModels(catalogue);
    } catch (const std::exception& e) {
        sc::fuzz::Broken(std::string("a loaded catalogue does not build its packs: ") + e.what());
    }
    size_t cards = 0;
    for (size_t p = 0; p < packs.size(); ++p) {
        const auto models = sc::BuildCardModels(packs[p]);
        cards += models.size();
        for (size_t c = 0; c < models.size(); ++c) {
            const int card = static_cast<int>(c) + 1;
            const std::string file = sc::VideoFileName(models[c].videoName);
            if (sc::FileNamePart(file) != file)
                sc::fuzz::Broken("a clip name with a folder: " + file);
            (void)sc::CardBackSpriteName(packs[p].preFix, card);
            (void)sc::WordSoundName(packs[p].preFix, card);
            (void)sc::LocalVideoUrl("/data", file);
            (void)sc::CloudPremiumVideoPath(file);
            (void)sc::ScoreKey(static_cast<int>(p), static_cast<int>(c));
        }
    }
    if (cards != catalogue.m_Items.size())
        sc::fuzz::Broken("items lost between catalogue and packs");
    return 0;
}
