#include "engine/scene/SpriteAtlas.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Renderer.h"

namespace sc {
namespace {

using nlohmann::json;

struct Entry {
    std::string name;
    size_t page;
    RectF rect;
};

std::string RectText(const RectF& r) {
    std::ostringstream s;
    s << "(x " << r.x << ", y " << r.y << ", w " << r.w << ", h " << r.h << ")";
    return s.str();
}

}  // namespace

SpriteAtlas SpriteAtlas::Load(IRenderer& renderer, const std::string& basePath) {
    const std::string manifest = basePath + ".json";
    const auto fail = [&](const std::string& problem) {
        return AtlasError(manifest + ": " + problem);
    };

    std::ifstream in(manifest, std::ios::binary);
    if (!in) throw fail("file not found");
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::exception& e) {
        throw fail(std::string("invalid JSON: ") + e.what());
    }
    if (!doc.is_object()) throw fail("the manifest is not a JSON object");

    const auto pagesIt = doc.find("pages");
    if (pagesIt == doc.end() || !pagesIt->is_array() || pagesIt->empty()) {
        throw fail("\"pages\" must be a non-empty array of file names");
    }
    std::vector<std::string> pageFiles;
    for (const auto& p : *pagesIt) {
        if (!p.is_string() || p.get<std::string>().empty())
            throw fail("\"pages\" must hold file names");
        pageFiles.push_back(p.get<std::string>());
    }

    const auto spritesIt = doc.find("sprites");
    if (spritesIt == doc.end() || !spritesIt->is_object())
        throw fail("\"sprites\" must be an object");
    std::vector<Entry> entries;
    entries.reserve(spritesIt->size());
    for (const auto& [name, s] : spritesIt->items()) {
        const auto number = [&](const char* key) -> double {
            const auto it = s.is_object() ? s.find(key) : s.end();
            if (!s.is_object() || it == s.end() || !it->is_number()) {
                throw fail("sprite \"" + name + "\" needs a number \"" + key + "\"");
            }
            return it->get<double>();
        };
        const double page = number("page");
        Entry e{name,
                0,
                {static_cast<float>(number("x")), static_cast<float>(number("y")),
                 static_cast<float>(number("w")), static_cast<float>(number("h"))}};
        if (page < 0 || page >= static_cast<double>(pageFiles.size()) ||
            page != static_cast<size_t>(page)) {
            std::ostringstream msg;
            msg << "sprite \"" << name << "\" names page " << page << ", but the atlas has "
                << pageFiles.size() << (pageFiles.size() == 1 ? " page" : " pages");
            throw fail(msg.str());
        }
        e.page = static_cast<size_t>(page);
        if (e.rect.w <= 0 || e.rect.h <= 0)
            throw fail("sprite \"" + name + "\" has an empty rectangle");
        entries.push_back(std::move(e));
    }

    SpriteAtlas atlas;
    const std::filesystem::path folder = std::filesystem::path(manifest).parent_path();
    std::vector<std::string> pagePaths;
    for (const auto& file : pageFiles) pagePaths.push_back((folder / file).string());
    try {
        atlas.pages_ = renderer.LoadTextures(pagePaths);
    } catch (const RenderError& e) {
        // The error names the file it failed on first.
        const std::string what = e.what();
        std::string page = pageFiles.front();
        for (size_t i = 0; i < pagePaths.size(); ++i) {
            if (what.rfind(pagePaths[i], 0) == 0) page = pageFiles[i];
        }
        throw fail("page \"" + page + "\" could not be loaded: " + what);
    }

    for (auto& e : entries) {
        const auto& texture = atlas.pages_[e.page];
        const float pw = static_cast<float>(texture->Width()),
                    ph = static_cast<float>(texture->Height());
        if (e.rect.x < 0 || e.rect.y < 0 || e.rect.x + e.rect.w > pw || e.rect.y + e.rect.h > ph) {
            throw fail("sprite \"" + e.name + "\" rectangle " + RectText(e.rect) +
                       " lies outside page \"" + pageFiles[e.page] + "\" (" +
                       std::to_string(texture->Width()) + "x" + std::to_string(texture->Height()) +
                       ")");
        }
        auto sprite = std::make_shared<Sprite>();
        sprite->name = e.name;
        sprite->texture = texture;
        sprite->rect = e.rect;
        atlas.sprites_.emplace(e.name, std::move(sprite));
    }
    return atlas;
}

std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    const auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

}  // namespace sc
