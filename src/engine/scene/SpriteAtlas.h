#pragma once
// SpriteAtlas: named sprites on one or more texture pages, loaded from a JSON manifest:
//   {"pages": ["Cards_0.png", ...],
//    "sprites": {"NAME": {"page": 0, "x": 0, "y": 0, "w": 64, "h": 64}, ...}}
// Rectangles are in page pixels from the page's top-left; page files are relative to the
// manifest's folder. Loading checks every rectangle against its page, so a loaded atlas never
// hands out a sprite that reads outside its texture. A page is decoded when a sprite on it is
// first asked for; the renderer must outlive the atlas.
//
// While a batch is open (a screen being built), a sprite whose page is not loaded yet is handed
// out at once and its page is decoded on the batch's job pool; closing the batch waits for those
// pages and gives their sprites the textures. The pages one screen needs are so decoded side by
// side.

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/AtlasError.h"
#include "engine/scene/Parts.h"

namespace sc {

class IRenderer;
class DecodedImage;
class JobPool;

class SpriteAtlas {
public:
    SpriteAtlas() = default;

    // Reads basePath + ".json" and its pages. Throws AtlasError naming the file and the problem.
    static SpriteAtlas Load(IRenderer& renderer, const std::string& basePath);

    // The named sprite, or null when the atlas has none of that name.
    std::shared_ptr<const Sprite> GetSprite(std::string_view name) const;
    bool Has(std::string_view name) const { return sprites_.find(name) != sprites_.end(); }
    size_t Count() const { return sprites_.size(); }
    size_t PageCount() const { return pages_.size(); }
    size_t LoadedPageCount() const;

    // Batches nest; the outermost close finishes the pages. Main thread only. The pages are
    // decoded on `jobs` (the outermost batch's), which must outlive the batch.
    void OpenBatch(JobPool& jobs) const {
        if (batchDepth_++ == 0) jobs_ = &jobs;
    }
    void CloseBatch() const;
    // Closes a batch without making textures (when its screen goes away unused): the decoded
    // pages are dropped, and are loaded again when next asked for.
    void AbandonBatch() const;

private:
    struct Page {
        std::string path;
        std::shared_ptr<ITexture> texture;
        bool tried = false;
        std::future<std::unique_ptr<DecodedImage>> decoding;  // started in a batch
    };
    struct PageSprite {
        std::shared_ptr<Sprite> sprite;  // its texture is set when its page is loaded
        size_t page = 0;
    };
    void LoadPage(size_t page) const;
    void FinishPage(size_t page) const;

    IRenderer* renderer_ = nullptr;
    mutable int batchDepth_ = 0;
    mutable JobPool* jobs_ = nullptr;  // while a batch is open
    mutable std::vector<Page> pages_;
    std::map<std::string, PageSprite, std::less<>> sprites_;
};

}  // namespace sc
