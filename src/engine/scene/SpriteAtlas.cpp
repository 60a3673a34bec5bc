// SPDX-License-Identifier: Apache-2.0
#include "engine/scene/SpriteAtlas.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "base/Log.h"
#include "engine/jobs/JobPool.h"
#include "ports/Renderer.h"

namespace sc {
namespace {

using nlohmann::json;

// Applies to the page number as well as the rectangle, and in both directions: -1e9 and 1e9
// themselves pass this limit and are left to the later checks.
constexpr double kMaxCoordinate = 1e9;

// A sprite as read from the manifest, held back until the page sizes are known so that its
// rectangle can be checked before a Sprite is made from it.
struct Entry {
    std::string name;
    size_t page;
    RectF rect;
};

// Width and height from a PNG file's header (its IHDR chunk), without decoding it.
std::optional<std::pair<int, int>> PngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The 24 bytes are the 8-byte signature, the chunk's length (4) and type (4, at offset 12),
    // then width at 16 and height at 20. A file shorter than that fails the read and counts as
    // unreadable.
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(h, kSignature, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // Big-endian: the bytes 00 00 08 00 give 2048. Each byte is widened to uint32_t before the
    // shift, since a byte promoted to int could be shifted into the sign bit.
    const auto be = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) |
               uint32_t{h[at + 3]};
    };
    const uint32_t w = be(16), ht = be(20);
    constexpr uint32_t kMax = std::numeric_limits<int32_t>::max();  // the format's own limit
    if (w == 0 || ht == 0 || w > kMax || ht > kMax) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(ht));
}

std::string RectText(const RectF& r) {
    std::ostringstream s;
    s << "(x " << r.x << ", y " << r.y << ", w " << r.w << ", h " << r.h << ")";
    return s.str();
}

}  // namespace

// The sprites' way back to their atlas; it outlives a moved or destroyed atlas harmlessly.
class SpriteAtlas::Keeper final : public SpritePageSource {
public:
    // The pointer is not owning. The atlas's destructor clears it and a move points it at the new
    // atlas; while it is null, Drawn does nothing.
    explicit Keeper(const SpriteAtlas* atlas) : atlas(atlas) {}
    void Drawn(const Sprite& sprite, uint64_t pass) override {
        if (atlas && sprite.page < atlas->pages_.size()) atlas->Drawn(sprite.page, pass);
    }
    const SpriteAtlas* atlas;
};

// A moved-from atlas has a null keeper_, so destroying it leaves the sprites connected to the
// atlas that took them over.
SpriteAtlas::~SpriteAtlas() {
    if (keeper_) keeper_->atlas = nullptr;
}

// The members' default initialisers have already run, so the assignment finds no keeper to detach
// here.
SpriteAtlas::SpriteAtlas(SpriteAtlas&& other) noexcept {
    *this = std::move(other);
}

SpriteAtlas& SpriteAtlas::operator=(SpriteAtlas&& other) noexcept {
    if (this == &other) return *this;
    // Sprites of the atlas being replaced may still be held elsewhere; from here on their draw
    // reports are ignored instead of reaching the new pages by index.
    if (keeper_) keeper_->atlas = nullptr;
    renderer_ = other.renderer_;
    batchDepth_ = other.batchDepth_;
    jobs_ = other.jobs_;
    pages_ = std::move(other.pages_);
    sprites_ = std::move(other.sprites_);
    keeper_ = std::move(other.keeper_);
    pageBudget_ = other.pageBudget_;
    // The clock and the pass marks travel with the pages, because each page's lastUse has a
    // meaning only against them.
    useClock_ = other.useClock_;
    latestPass_ = other.latestPass_;
    latestPassStart_ = other.latestPassStart_;
    shownPassStart_ = other.shownPassStart_;
    // Without this the keeper would go on pointing at the source, which is often a temporary about
    // to be destroyed.
    if (keeper_) keeper_->atlas = this;
    return *this;
}

SpriteAtlas SpriteAtlas::Load(IRenderer& renderer, const std::string& basePath) {
    const std::string manifest = basePath + ".json";
    // Builds the error and leaves the throw to the caller, so that each message starts with the
    // manifest's path.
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
        const std::string& file = p.get_ref<const std::string&>();
        // Pages are files of the atlas's own folder (or below it): a manifest never makes the app
        // read a file elsewhere.
        const std::filesystem::path relative = std::filesystem::path(file).lexically_normal();
        // The test runs on the normalised path: "a/../b.png" becomes "b.png" and passes, while
        // "a/../../b.png" becomes "../b.png" and is refused. An embedded NUL is refused because
        // file functions taking C strings would stop at it and open a different name.
        if (relative.has_root_path() || relative.empty() || *relative.begin() == ".." ||
            file.find('\0') != std::string::npos) {
            throw fail("page \"" + file + "\" lies outside the atlas's folder");
        }
        pageFiles.push_back(file);
    }

    const auto spritesIt = doc.find("sprites");
    if (spritesIt == doc.end() || !spritesIt->is_object())
        throw fail("\"sprites\" must be an object");
    std::vector<Entry> entries;
    entries.reserve(spritesIt->size());
    for (const auto& item : spritesIt->items()) {
        // Named rather than bound: clang 14 cannot capture a structured binding in a lambda.
        const std::string& name = item.key();
        const auto& s = item.value();
        // Reads one required number of the sprite. An entry that is not an object fails the same
        // way, on the first key asked for.
        const auto number = [&](const char* key) -> double {
            const auto it = s.is_object() ? s.find(key) : s.end();
            if (!s.is_object() || it == s.end() || !it->is_number()) {
                throw fail("sprite \"" + name + "\" needs a number \"" + key + "\"");
            }
            // Far beyond any page, and within what a float (the rectangle's type) holds.
            const double value = it->get<double>();
            // Written as a negated "<=" so that a NaN, for which the comparison is false, is
            // refused too.
            if (!(std::fabs(value) <= kMaxCoordinate)) {
                throw fail("sprite \"" + name + "\" has \"" + key + "\" out of range");
            }
            return value;
        };
        const double page = number("page");
        Entry e{name,
                0,
                {static_cast<float>(number("x")), static_cast<float>(number("y")),
                 static_cast<float>(number("w")), static_cast<float>(number("h"))}};
        // The order matters: the cast to size_t is reached only for a value in range, as
        // converting one outside it is undefined. With two pages, 1 passes, 2 is too large, and
        // 1.5 fails because it truncates to 1.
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

    // Pages are decoded when a sprite on them is first asked for: a screen that shows a few packs
    // never holds every page. Their sizes come from the PNG headers, so every rectangle is still
    // checked here, and a missing or broken page is reported now.
    SpriteAtlas atlas;
    atlas.renderer_ = &renderer;
    // The keeper first points at this local atlas; if returning it moves it, the move assignment
    // updates the pointer.
    atlas.keeper_ = std::make_shared<Keeper>(&atlas);
    const std::filesystem::path folder = std::filesystem::path(manifest).parent_path();
    std::vector<std::pair<int, int>> sizes;
    for (const auto& file : pageFiles) {
        const std::string path = (folder / file).string();
        const auto size = PngSize(path);
        if (!size)
            throw fail("page \"" + file + "\" could not be loaded: " + path +
                       ": not a readable PNG file");
        sizes.push_back(*size);
        atlas.pages_.push_back({path, nullptr, false, {}, 0, 0});
        // The cast makes the product a size_t before it can overflow an int. A 2048x1600 page
        // counts 13,107,200 bytes.
        atlas.pages_.back().bytes = static_cast<size_t>(size->first) * size->second * 4;
    }
    for (auto& e : entries) {
        const auto [pw, ph] = sizes[e.page];
        // A rectangle may touch the page's edge: on a page 2048 wide, x 1984 with w 64 ends at
        // 2048 and passes, while x 1985 ends at 2049 and is refused.
        if (e.rect.x < 0 || e.rect.y < 0 || e.rect.x + e.rect.w > pw || e.rect.y + e.rect.h > ph) {
            throw fail("sprite \"" + e.name + "\" rectangle " + RectText(e.rect) +
                       " lies outside page \"" + pageFiles[e.page] + "\" (" + std::to_string(pw) +
                       "x" + std::to_string(ph) + ")");
        }
        auto sprite = std::make_shared<Sprite>();
        sprite->name = e.name;
        sprite->rect = e.rect;
        sprite->source = atlas.keeper_;
        sprite->page = e.page;
        // The sprite is stored without a texture; FinishPage fills it in on this same object, so
        // those already holding the sprite see it arrive.
        atlas.sprites_.emplace(e.name, std::move(sprite));
    }
    return atlas;
}

// Starts a decode in an open batch, or loads the page on the spot outside one. A page already
// tried or being decoded is left alone, so a page that failed is not attempted again.
void SpriteAtlas::LoadPage(size_t page) const {
    Page& p = pages_[page];
    if (p.tried || p.decoding.valid()) return;
    if (batchDepth_ > 0 && jobs_) {
        // The job captures the renderer pointer and a copy of the path, not the atlas, so it never
        // touches pages_ from a worker. A RenderError travels back as text and is thrown again in
        // FinishPage.
        p.decoding = jobs_->Run([renderer = renderer_, path = p.path] {
            JobOutcome<std::unique_ptr<DecodedImage>> decoded;
            try {
                decoded.value = renderer->DecodeImage(path);
            } catch (const RenderError& e) {
                decoded.error = e.what();
            }
            return decoded;
        });
        return;
    }
    FinishPage(page);
}

void SpriteAtlas::FinishPage(size_t page) const {
    Page& p = pages_[page];
    // Set before the decode so that a failure sticks; DropPage clears it for pages that did load.
    p.tried = true;
    p.lastUse = ++useClock_;
    try {
        std::unique_ptr<DecodedImage> image;
        if (p.decoding.valid()) {
            // get() blocks until the worker is done and leaves the future invalid, which marks the
            // page as no longer decoding.
            JobOutcome<std::unique_ptr<DecodedImage>> decoded = p.decoding.get();
            if (!decoded.error.empty()) throw RenderError(decoded.error);
            image = std::move(decoded.value);
        } else {
            image = renderer_->DecodeImage(p.path);
        }
        // Room is made before the texture, so that the pages in memory never exceed the budget
        // by more than the picture being made into one.
        Trim(page, p.bytes);
        p.texture = renderer_->CreateTexture(*image);
    } catch (const RenderError& e) {
        // The failure ends here: the page's sprites stay without a texture and the caller goes on.
        log::Error("Atlas page not loaded: {}", e.what());
        return;
    }
    for (auto& [name, sprite] : sprites_) {
        if (sprite->page == page) sprite->texture = p.texture;
    }
    Trim(page, 0);
}

// Stamps the page as used and, on the first report of a new pass, moves the marks that Trim reads.
// Say pass 1 stamps 11 to 13: when pass 2 begins, shownPassStart_ is 11 and those pages are
// protected; when pass 3 begins it is 14, and a page last used at 12 may go. A page still being
// decoded is waited for here.
void SpriteAtlas::Drawn(size_t page, uint64_t pass) const {
    if (pass != latestPass_) {
        // The pass before this one is the frame on screen while this one is collected.
        shownPassStart_ = latestPass_ > 0 ? latestPassStart_ : useClock_ + 1;
        latestPass_ = pass;
        latestPassStart_ = useClock_ + 1;
    }
    Page& p = pages_[page];
    p.lastUse = ++useClock_;
    // A page dropped while nobody drew it is made again now that it is drawn.
    if (!p.texture && (!p.tried || p.decoding.valid())) FinishPage(page);
}

void SpriteAtlas::DropPage(size_t page) const {
    Page& p = pages_[page];
    p.texture.reset();
    // Lets LoadPage and Drawn load the page again; with tried left set, both would take it for a
    // failed one.
    p.tried = false;
    for (auto& [name, sprite] : sprites_) {
        if (sprite->page == page) sprite->texture = nullptr;
    }
    log::Debug("Atlas page dropped: {}", p.path);
}

void SpriteAtlas::Trim(size_t keep, size_t coming) const {
    // A budget of 0 means no limit.
    if (pageBudget_ == 0) return;
    // Each turn drops one loaded page or returns, so the loop ends. With the default budget of
    // 39,321,600 bytes and three 2048x1600 pages loaded, a fourth coming makes 52,428,800, and one
    // page has to go.
    while (LoadedPageBytes() + coming > pageBudget_) {
        // On screen: drawn in the frame on screen or the one being collected, or asked for
        // since. Before the first pass (headless runs draw only for screenshots) nothing is.
        std::optional<size_t> oldest;
        for (size_t i = 0; i < pages_.size(); ++i) {
            const Page& p = pages_[i];
            const bool onScreen = latestPass_ > 0 && p.lastUse >= shownPassStart_;
            if (i == keep || !p.texture || onScreen) continue;
            if (!oldest || p.lastUse < pages_[*oldest].lastUse) oldest = i;
        }
        // Everything left is on screen or is the page to keep, so the budget is exceeded rather
        // than a visible page lost.
        if (!oldest) return;
        DropPage(*oldest);
    }
}

void SpriteAtlas::SetPageBudget(size_t bytes) {
    pageBudget_ = bytes;
    // pages_.size() matches no page's index, so no page is exempted as the one to keep.
    Trim(pages_.size(), 0);
}

size_t SpriteAtlas::LoadedPageBytes() const {
    size_t n = 0;
    // Pictures still being decoded are not counted; a page's bytes enter the sum once it has a
    // texture.
    for (const auto& p : pages_) n += p.texture ? p.bytes : 0;
    return n;
}

void SpriteAtlas::AbandonBatch() const {
    // A close without an open batch does nothing, and an inner close only lowers the depth.
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    jobs_ = nullptr;
    for (Page& p : pages_) {
        if (!p.decoding.valid()) continue;
        p.decoding.wait();  // the worker is done with the renderer, then its picture is dropped
        // Emptying the future discards the picture and makes valid() false. As tried was never
        // set, the next request starts afresh.
        p.decoding = {};
    }
}

// Polls without blocking. `finished` is set but never cleared here, so that a caller can gather it
// over several atlases.
std::optional<size_t> SpriteAtlas::FinishDecoded(bool& finished) const {
    std::optional<size_t> waiting;
    for (size_t page = 0; page < pages_.size(); ++page) {
        auto& decoding = pages_[page].decoding;
        if (!decoding.valid()) continue;
        if (decoding.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            FinishPage(page);
            finished = true;
        } else if (!waiting) {
            waiting = page;
        }
    }
    return waiting;
}

void SpriteAtlas::CloseBatch() const {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return;
    // Cleared before finishing, as the pool needs to live no longer than the batch; later requests
    // load on the calling thread.
    jobs_ = nullptr;
    FinishBatches({this});
}

void SpriteAtlas::CloseBatches(const std::vector<std::shared_ptr<const SpriteAtlas>>& atlases) {
    std::vector<const SpriteAtlas*> closing;
    for (const auto& atlas : atlases) {
        if (!atlas || atlas->batchDepth_ == 0) continue;
        // An atlas listed twice has two batches closed, but it joins `closing` only when its depth
        // reaches zero.
        if (--atlas->batchDepth_ == 0) {
            atlas->jobs_ = nullptr;
            closing.push_back(atlas.get());
        }
    }
    FinishBatches(closing);
}

void SpriteAtlas::FinishBatches(const std::vector<const SpriteAtlas*>& closing) {
    // Each page becomes a texture as soon as it is decoded, while the others are still decoding.
    for (;;) {
        bool finished = false;
        const SpriteAtlas* waitingAtlas = nullptr;
        std::optional<size_t> waitingPage;
        for (const SpriteAtlas* atlas : closing) {
            const std::optional<size_t> waiting = atlas->FinishDecoded(finished);
            if (waiting && !waitingAtlas) waitingAtlas = atlas, waitingPage = waiting;
        }
        if (!waitingAtlas) return;
        // Waits only when the round made no progress, and for 1 ms at most, since a page other
        // than this one may be ready first. With A decoded and B not, the first round finishes A
        // and polls again at once; later rounds wait on B until it is done.
        if (!finished)
            waitingAtlas->pages_[*waitingPage].decoding.wait_for(std::chrono::milliseconds(1));
    }
}

std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    const auto it = sprites_.find(name);
    if (it == sprites_.end()) return nullptr;
    const size_t page = it->second->page;
    // Asking counts as use even when the page is already loaded or only starts decoding, which
    // protects it from Trim once drawing has begun.
    pages_[page].lastUse = ++useClock_;
    LoadPage(page);
    // The texture may still be null here, while a batch is decoding the page or after its load
    // failed.
    return it->second;
}

size_t SpriteAtlas::LoadedPageCount() const {
    size_t n = 0;
    for (const auto& p : pages_) n += p.texture ? 1 : 0;
    return n;
}

}  // namespace sc
