// SPDX-License-Identifier: Apache-2.0
#pragma once
// AtlasManager: the single-instance registry of the card atlas, under the key "Cards". The first
// one created becomes the instance for the whole run and survives scene changes; a later copy
// removes its own node at the end of the frame.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/Parts.h"

namespace sc {

class SpriteAtlas;
struct AppContext;

class AtlasManager : public Component {
public:
    static constexpr const char* kTypeName = "AtlasManager";
    static constexpr const char* kCardsKey = "Cards";
    static constexpr const char* kCardsPath = "Images/Cards";

    // The single instance; code outside the registry reaches it through the two lookups below,
    // which handle a run without one.
    static AtlasManager* Instance;

    explicit AtlasManager(AppContext& context);
    ~AtlasManager() override;

    std::map<std::string, std::shared_ptr<SpriteAtlas>, std::less<>> dictAtlas;

    void Create() override;

    // The card atlas, or null when there is no registry or its atlas did not load.
    static std::shared_ptr<const SpriteAtlas> Cards();
    // A sprite of the card atlas, or null when the registry, its atlas or the name is missing:
    // the product shows no picture for a lookup that finds nothing.
    static std::shared_ptr<const Sprite> CardSprite(std::string_view name);

private:
    AppContext& context_;
};

}  // namespace sc
