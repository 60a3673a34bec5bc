// SPDX-License-Identifier: Apache-2.0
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
// pages and gives their sprites the textures, each as soon as it is decoded. The pages one screen
// needs are so decoded side by side.
//
// Decoded pages are kept within a budget of bytes. When a page is made and the pages exceed it,
// the least recently used ones that are not on screen (drawn neither in the frame on screen nor
// in the one being collected, nor asked for since) are dropped: their sprites lose their textures
// until the page is asked for again or one of them is drawn, which makes the page again. Pages on
// screen are never dropped, so a screen that needs more than the budget keeps them all.

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/jobs/JobPool.h"
#include "engine/scene/AtlasError.h"
#include "engine/scene/Parts.h"

namespace sc {

class IRenderer;
class DecodedImage;

class SpriteAtlas {
public:
    // Three pages of 2048x1600 pixels: the pack screen's page and an open pack's two.
    static constexpr size_t kDefaultPageBudget = size_t{3} * 2048 * 1600 * 4;

    SpriteAtlas() = default;
    ~SpriteAtlas();
    SpriteAtlas(SpriteAtlas&& other) noexcept;
    SpriteAtlas& operator=(SpriteAtlas&& other) noexcept;

    // Reads basePath + ".json" and its pages. Throws AtlasError naming the file and the problem.
    static SpriteAtlas Load(IRenderer& renderer, const std::string& basePath);

    // The named sprite, or null when the atlas has none of that name.
    std::shared_ptr<const Sprite> GetSprite(std::string_view name) const;
    bool Has(std::string_view name) const { return sprites_.find(name) != sprites_.end(); }
    size_t Count() const { return sprites_.size(); }
    size_t PageCount() const { return pages_.size(); }
    size_t LoadedPageCount() const;
    // The bytes of the decoded pages (4 a pixel), and the budget they are kept within.
    size_t LoadedPageBytes() const;
    void SetPageBudget(size_t bytes);
    size_t PageBudget() const { return pageBudget_; }

    // Batches nest; the outermost close finishes the pages. Main thread only. The pages are
    // decoded on `jobs` (the outermost batch's), which must outlive the batch.
    void OpenBatch(JobPool& jobs) const {
        if (batchDepth_++ == 0) jobs_ = &jobs;
    }
    void CloseBatch() const;
    // Closes one batch of each atlas, finishing the pages of all of them in the order their
    // decoding ends.
    static void CloseBatches(const std::vector<std::shared_ptr<const SpriteAtlas>>& atlases);
    // Closes a batch without making textures (when its screen goes away unused): the decoded
    // pages are dropped, and are loaded again when next asked for.
    void AbandonBatch() const;

private:
    struct Page {
        std::string path;
        std::shared_ptr<ITexture> texture;
        bool tried = false;
        std::future<JobOutcome<std::unique_ptr<DecodedImage>>> decoding;  // started in a batch
        size_t bytes = 0;      // decoded, from the PNG header's size
        uint64_t lastUse = 0;  // useClock_ when last asked for or drawn
    };
    class Keeper;
    void LoadPage(size_t page) const;
    void FinishPage(size_t page) const;
    // Finishes the pages whose decoding has ended; the first page still decoding, if any.
    std::optional<size_t> FinishDecoded(bool& finished) const;
    // Finishes the pages of closed batches, each as soon as its decoding ends, until none is left.
    static void FinishBatches(const std::vector<const SpriteAtlas*>& closing);
    void Drawn(size_t page, uint64_t pass) const;
    // Drops least recently used pages not on screen, other than `keep`, until the pages and
    // `coming` bytes more are within the budget.
    void Trim(size_t keep, size_t coming) const;
    void DropPage(size_t page) const;

    IRenderer* renderer_ = nullptr;
    std::shared_ptr<Keeper> keeper_;  // what the sprites report their drawing to
    size_t pageBudget_ = kDefaultPageBudget;
    mutable uint64_t useClock_ = 0;
    mutable uint64_t latestPass_ = 0;
    mutable uint64_t latestPassStart_ = 0;  // useClock_ when the latest draw pass began
    mutable uint64_t shownPassStart_ = 0;   // and when the one before it began
    mutable int batchDepth_ = 0;
    mutable JobPool* jobs_ = nullptr;  // while a batch is open
    mutable std::vector<Page> pages_;
    // Each sprite knows its page; its texture is set when that page is loaded.
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
};

}  // namespace sc
