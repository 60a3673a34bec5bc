// SPDX-License-Identifier: Apache-2.0
// The sprite atlas manifest with its page bytes, through the real picture decoder. The input is
// the manifest's text, a NUL byte, then the bytes of the one page file "Cards_0.png". Every sprite
// the manifest names is asked for, half of the inputs inside a batch (decoded on a worker thread).
// A manifest that loads never hands out a sprite that reads outside its texture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "adapters/sdl/SdlHost.h"
#include "base/Log.h"
#include "engine/jobs/JobPool.h"
#include "engine/scene/SpriteAtlas.h"
#include "fuzz/FuzzSupport.h"

namespace {

sc::SdlHost& Host() {
    static sc::SdlHost* host = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sc::log::SetConsoleLevel(spdlog::level::off);
        return new sc::SdlHost({.headless = true, .width = 16, .height = 16});
    }();
    return *host;
}

// The pool the app decodes pages on while a batch is open.
sc::JobPool& Jobs() {
    static sc::JobPool* jobs = new sc::JobPool(2);
    return *jobs;
}

}  // namespace

// The window host (its renderer looks the fonts up with fontconfig) is made once, before the first
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Host();
    Jobs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sc::log::ClearHistory();  // the log keeps every line; a long run would fill memory
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view manifest = input.substr(0, split);
    const std::string_view page =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const auto dir = sc::fuzz::ScratchDir() / "Images";
    std::filesystem::create_directories(dir);
    sc::fuzz::WriteFile(dir / "Cards.json", manifest);
    sc::fuzz::WriteFile(dir / "Cards_0.png", page);

    std::unique_ptr<sc::SpriteAtlas> atlas;
    try {
        atlas = std::make_unique<sc::SpriteAtlas>(
            sc::SpriteAtlas::Load(Host().Renderer(), (dir / "Cards").string()));
    } catch (const sc::AtlasError&) {
        return 0;
    }
    const nlohmann::json doc = nlohmann::json::parse(manifest, nullptr, false);
    const bool batch = size % 2 == 0;
    if (batch) atlas->OpenBatch(Jobs());
    std::vector<std::shared_ptr<const sc::Sprite>> sprites;
    for (const auto& item : doc["sprites"].items()) {
        auto sprite = atlas->GetSprite(item.key());
        if (!sprite) sc::fuzz::Broken("a loaded sprite is missing: " + item.key());
        sprites.push_back(std::move(sprite));
    }
    if (batch) atlas->CloseBatch();
    for (const auto& sprite : sprites) {
        if (!sprite->texture) continue;  // its page did not decode: logged, no picture
        const auto& r = sprite->rect;
        if (r.x < 0 || r.y < 0 || r.x + r.w > static_cast<float>(sprite->texture->Width()) ||
            r.y + r.h > static_cast<float>(sprite->texture->Height())) {
            sc::fuzz::Broken("sprite " + sprite->name + " reads outside its page");
        }
    }
    return 0;
}
