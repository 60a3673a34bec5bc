// SPDX-License-Identifier: Apache-2.0
#include "core/AtlasManager.h"

#include <iterator>

#include "base/Log.h"
#include "core/AppContext.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteAtlas.h"

namespace sc {

// Loads the card atlas once, in the first Create that finds Instance null, and serves it through
// static lookups. CardSprite goes through Cards, which reads that instance's map, so both return
// null before Create and after the instance is destroyed. The returned pointers share ownership.
AtlasManager* AtlasManager::Instance = nullptr;

AtlasManager::AtlasManager(AppContext& context) : context_(context) {
    Expose("atlasCount", [this] { return FieldValue{static_cast<double>(dictAtlas.size())}; });
    Expose("isInstance", [this] { return FieldValue{Instance == this}; });
    Expose("Instance", [] { return FieldValue{static_cast<const Reflectable*>(Instance)}; });
    // The registered keys in order ("Cards").
    ExposeIndexed("dictAtlas", [this](int i) -> FieldValue {
        // std::next must not step past the end: with one atlas registered, index 1 gives an empty
        // value.
        if (i < 0 || i >= static_cast<int>(dictAtlas.size())) return {};
        return FieldValue{std::next(dictAtlas.begin(), i)->first};
    });
}

AtlasManager::~AtlasManager() {
    // A copy that never became the instance must leave the registered pointer alone when it is
    // destroyed.
    if (Instance == this) Instance = nullptr;
}

void AtlasManager::Create() {
    if (!Instance) {
        Instance = this;
        // Without a renderer the map stays empty, yet this object still holds the instance role.
        if (context_.renderer) {
            const std::string path = context_.ContentPath(kCardsPath);
            try {
                dictAtlas[kCardsKey] =
                    std::make_shared<SpriteAtlas>(SpriteAtlas::Load(*context_.renderer, path));
            } catch (const std::exception& e) {
                // A missing atlas leaves the entry empty; every sprite lookup then finds nothing.
                log::Error("Card atlas not loaded: {}", e.what());
            }
        }
    } else if (Instance != this) {
        GetNode().Destroy();
    }
    GetNode().DontDestroyOnLoad();
}

std::shared_ptr<const SpriteAtlas> AtlasManager::Cards() {
    if (!Instance) return nullptr;
    const auto it = Instance->dictAtlas.find(kCardsKey);
    return it == Instance->dictAtlas.end() ? nullptr : it->second;
}

std::shared_ptr<const Sprite> AtlasManager::CardSprite(std::string_view name) {
    const auto atlas = Cards();
    return atlas ? atlas->GetSprite(name) : nullptr;
}

}  // namespace sc
