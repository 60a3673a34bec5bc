// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "adapters/sdl/SdlHost.h"
#include "adapters/sdl/SdlTestSupport.h"
#include "base/Log.h"
#include "engine/jobs/JobPool.h"
#include "engine/scene/SpriteAtlas.h"

namespace sc {
namespace {

class SpriteAtlasTest : public ::testing::Test {
protected:
    SpriteAtlasTest() : host({.headless = true, .width = 64, .height = 64}) {
        dir = sdltest::FreshTempDir("atlas");
        std::filesystem::create_directories(dir / "Images");
        sdltest::WritePng(dir / "Images" / "Cards_0.png", 32, 16, [](int, int) {
            return SDL_Color{255, 0, 0, 255};
        });
        sdltest::WritePng(dir / "Images" / "Cards_1.png", 8, 8, [](int, int) {
            return SDL_Color{0, 255, 0, 255};
        });
    }
    ~SpriteAtlasTest() override { std::filesystem::remove_all(dir); }

    std::string Base() const { return (dir / "Images" / "Cards").string(); }
    void WriteManifest(const std::string& text) const { std::ofstream(Base() + ".json") << text; }

    SdlHost host;
    std::filesystem::path dir;
};

TEST_F(SpriteAtlasTest, LoadsSpritesFromPagesBesideTheManifest) {
    WriteManifest(R"({"pages": ["Cards_0.png", "Cards_1.png"],
        "sprites": {"Pack_01": {"page": 0, "x": 16, "y": 0, "w": 16, "h": 16},
                    "Card_01_01": {"page": 1, "x": 0, "y": 0, "w": 8, "h": 8}}})");
    const SpriteAtlas atlas = SpriteAtlas::Load(host.Renderer(), Base());

    EXPECT_EQ(atlas.Count(), 2u);
    EXPECT_EQ(atlas.PageCount(), 2u);
    EXPECT_TRUE(atlas.Has("Pack_01"));
    EXPECT_FALSE(atlas.Has("Pack_02"));
    EXPECT_EQ(atlas.GetSprite("Pack_02"), nullptr);
    // Pages are decoded when a sprite on them is first asked for.
    EXPECT_EQ(atlas.LoadedPageCount(), 0u);

    const auto pack = atlas.GetSprite("Pack_01");
    EXPECT_EQ(atlas.LoadedPageCount(), 1u);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->name, "Pack_01");
    EXPECT_EQ(pack->rect, (RectF{16, 0, 16, 16}));
    ASSERT_NE(pack->texture, nullptr);
    EXPECT_EQ(pack->texture->Width(), 32);
    const auto card = atlas.GetSprite("Card_01_01");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->texture->Width(), 8);
    EXPECT_NE(card->texture, pack->texture);
    EXPECT_EQ(atlas.LoadedPageCount(), 2u);
}

TEST_F(SpriteAtlasTest, PagesAskedForInABatchGetTheirTexturesWhenTheBatchCloses) {
    WriteManifest(R"({"pages": ["Cards_0.png", "Cards_1.png"],
        "sprites": {"Pack_01": {"page": 0, "x": 16, "y": 0, "w": 16, "h": 16},
                    "Pack_02": {"page": 0, "x": 0, "y": 0, "w": 16, "h": 16},
                    "Card_01_01": {"page": 1, "x": 0, "y": 0, "w": 8, "h": 8}}})");
    JobPool jobs(2);
    const SpriteAtlas atlas = SpriteAtlas::Load(host.Renderer(), Base());
    std::shared_ptr<const Sprite> pack, other, card;
    {
        atlas.OpenBatch(jobs);
        pack = atlas.GetSprite("Pack_01");
        atlas.OpenBatch(jobs);  // batches nest
        card = atlas.GetSprite("Card_01_01");
        other = atlas.GetSprite("Pack_02");  // the same page, asked for again
        atlas.CloseBatch();
        // Handed out at once; the pages are decoding until the outermost batch closes.
        ASSERT_NE(pack, nullptr);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(pack->texture, nullptr);
        EXPECT_EQ(card->texture, nullptr);
        EXPECT_EQ(atlas.LoadedPageCount(), 0u);
        atlas.CloseBatch();
    }
    EXPECT_EQ(atlas.LoadedPageCount(), 2u);
    ASSERT_NE(pack->texture, nullptr);
    EXPECT_EQ(pack->texture, other->texture);
    EXPECT_EQ(pack->texture->Width(), 32);
    ASSERT_NE(card->texture, nullptr);
    EXPECT_EQ(card->texture->Width(), 8);

    // An abandoned batch makes no textures; the page loads when it is next asked for.
    const SpriteAtlas unused = SpriteAtlas::Load(host.Renderer(), Base());
    unused.OpenBatch(jobs);
    const auto early = unused.GetSprite("Card_01_01");
    unused.AbandonBatch();
    EXPECT_EQ(unused.LoadedPageCount(), 0u);
    EXPECT_EQ(early->texture, nullptr);
    EXPECT_EQ(unused.GetSprite("Card_01_01"), early);
    EXPECT_NE(early->texture, nullptr);

    // A page that breaks after loading is reported when its batch closes; the rest still load.
    WriteManifest(R"({"pages": ["Cards_0.png", "Cards_1.png"],
        "sprites": {"A": {"page": 0, "x": 0, "y": 0, "w": 8, "h": 8},
                    "B": {"page": 1, "x": 0, "y": 0, "w": 8, "h": 8}}})");
    const SpriteAtlas broken = SpriteAtlas::Load(host.Renderer(), Base());
    {
        std::ofstream truncate(dir / "Images" / "Cards_1.png",
                               std::ios::binary | std::ios::in | std::ios::out);
        truncate.seekp(40);
        truncate << std::string(200, 'x');
    }
    log::ClearHistory();
    broken.OpenBatch(jobs);
    broken.GetSprite("A");
    broken.GetSprite("B");
    broken.CloseBatch();
    EXPECT_EQ(broken.LoadedPageCount(), 1u);
    EXPECT_EQ(log::HistoryCount("Atlas page not loaded"), 1u);
    EXPECT_EQ(broken.GetSprite("B")->texture, nullptr);  // not tried again
}

// Three pages of 32x16 pixels (2 KiB decoded each), one sprite on each.
class SpriteAtlasBudgetTest : public SpriteAtlasTest {
protected:
    SpriteAtlasBudgetTest() {
        for (const char* page : {"Cards_1.png", "Cards_2.png"}) {
            sdltest::WritePng(dir / "Images" / page, 32, 16, [](int, int) {
                return SDL_Color{0, 0, 255, 255};
            });
        }
        WriteManifest(R"({"pages": ["Cards_0.png", "Cards_1.png", "Cards_2.png"],
            "sprites": {"A": {"page": 0, "x": 0, "y": 0, "w": 8, "h": 8},
                        "B": {"page": 1, "x": 0, "y": 0, "w": 8, "h": 8},
                        "C": {"page": 2, "x": 0, "y": 0, "w": 8, "h": 8}}})");
    }
    static constexpr size_t kPage = 32 * 16 * 4;
    // What the draw pass reports for a sprite it draws in pass `pass`.
    static void Draw(const std::shared_ptr<const Sprite>& sprite, uint64_t pass) {
        ASSERT_NE(sprite->source.lock(), nullptr);
        sprite->source.lock()->Drawn(*sprite, pass);
    }
};

TEST_F(SpriteAtlasBudgetTest, LeastRecentlyUsedPagesGoOverTheBudgetAndComeBackWhenAskedFor) {
    SpriteAtlas atlas = SpriteAtlas::Load(host.Renderer(), Base());
    atlas.SetPageBudget(2 * kPage);
    const auto a = atlas.GetSprite("A");
    const auto b = atlas.GetSprite("B");
    EXPECT_EQ(atlas.LoadedPageBytes(), 2 * kPage);
    const auto c = atlas.GetSprite("C");  // A is the least recently used
    EXPECT_EQ(atlas.LoadedPageCount(), 2u);
    EXPECT_EQ(a->texture, nullptr);
    EXPECT_NE(b->texture, nullptr);
    EXPECT_NE(c->texture, nullptr);
    EXPECT_EQ(atlas.GetSprite("A"), a);  // asked for again: made again, B goes
    EXPECT_NE(a->texture, nullptr);
    EXPECT_EQ(b->texture, nullptr);
    EXPECT_LE(atlas.LoadedPageBytes(), atlas.PageBudget());

    // A page dropped while nobody drew it comes back when one of its sprites is drawn.
    Draw(b, 1);
    EXPECT_NE(b->texture, nullptr);
    EXPECT_EQ(atlas.LoadedPageCount(), 2u);

    // No budget keeps every page.
    atlas.SetPageBudget(0);
    atlas.GetSprite("A");
    atlas.GetSprite("B");
    atlas.GetSprite("C");
    EXPECT_EQ(atlas.LoadedPageCount(), 3u);
    Draw(c, 2);  // the next two frames show C only
    Draw(c, 3);
    atlas.SetPageBudget(kPage);  // a smaller budget drops down to it at once
    EXPECT_EQ(atlas.LoadedPageCount(), 1u);
    EXPECT_NE(c->texture, nullptr);
}

TEST_F(SpriteAtlasBudgetTest, PagesOnScreenAreNeverDropped) {
    auto atlas = std::make_shared<SpriteAtlas>(SpriteAtlas::Load(host.Renderer(), Base()));
    atlas->SetPageBudget(kPage);
    const auto a = atlas->GetSprite("A");
    const auto b = atlas->GetSprite("B");  // A goes: it was not drawn
    EXPECT_EQ(a->texture, nullptr);
    Draw(a, 1);  // drawn again in one frame with B: both on screen
    Draw(b, 1);
    EXPECT_NE(a->texture, nullptr);
    EXPECT_NE(b->texture, nullptr);
    // Asked for since the frame began: on screen too. A screen that needs more than the budget
    // keeps all it needs.
    const auto c = atlas->GetSprite("C");
    EXPECT_EQ(atlas->LoadedPageCount(), 3u);
    // Two frames of A and B: C is off screen, and goes.
    for (uint64_t pass : {2, 3}) {
        Draw(a, pass);
        Draw(b, pass);
    }
    atlas->SetPageBudget(kPage);
    EXPECT_EQ(c->texture, nullptr);
    // The next frame draws C first: the pages of the frame on screen stay while it is collected,
    // before it has reached their sprites.
    Draw(c, 4);
    EXPECT_NE(c->texture, nullptr);
    EXPECT_NE(a->texture, nullptr);
    EXPECT_NE(b->texture, nullptr);
    Draw(a, 4);
    Draw(b, 4);
    EXPECT_EQ(atlas->LoadedPageCount(), 3u);
    // Two frames that draw C only: A and B are off screen.
    Draw(c, 5);
    Draw(c, 6);
    atlas->SetPageBudget(kPage);
    EXPECT_EQ(atlas->LoadedPageCount(), 1u);
    EXPECT_NE(c->texture, nullptr);
    EXPECT_EQ(a->texture, nullptr);

    // Sprites that outlive their atlas have nothing to report to.
    atlas.reset();
    EXPECT_EQ(a->source.lock(), nullptr);
    EXPECT_EQ(a->texture, nullptr);
}

TEST_F(SpriteAtlasBudgetTest, BatchesOfSeveralAtlasesCloseTogether) {
    auto first = std::make_shared<const SpriteAtlas>(SpriteAtlas::Load(host.Renderer(), Base()));
    auto second = std::make_shared<const SpriteAtlas>(SpriteAtlas::Load(host.Renderer(), Base()));
    JobPool jobs(2);
    first->OpenBatch(jobs);
    second->OpenBatch(jobs);
    const auto a = first->GetSprite("A");
    const auto b = first->GetSprite("B");
    const auto c = second->GetSprite("C");
    EXPECT_EQ(a->texture, nullptr);
    SpriteAtlas::CloseBatches({first, second});
    EXPECT_NE(a->texture, nullptr);
    EXPECT_NE(b->texture, nullptr);
    EXPECT_NE(c->texture, nullptr);
    EXPECT_EQ(first->LoadedPageCount() + second->LoadedPageCount(), 3u);
}

TEST_F(SpriteAtlasTest, BadManifestsNameTheFileAndTheProblem) {
    struct Case {
        const char* name;
        const char* manifest;  // null: no manifest file
        const char* problem;
    };
    const Case cases[] = {
        {"missing manifest", nullptr, "file not found"},
        {"bad JSON", R"({"pages": [)", "invalid JSON"},
        {"not an object", R"([1, 2])", "not a JSON object"},
        {"no pages", R"({"sprites": {}})", "\"pages\""},
        {"page is not a name", R"({"pages": [3], "sprites": {}})", "\"pages\""},
        {"no sprites", R"({"pages": ["Cards_0.png"]})", "\"sprites\""},
        {"missing field",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 0, "x": 0, "y": 0, "h": 4}}})",
         "sprite \"A\" needs a number \"w\""},
        {"unknown page",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 2, "x": 0, "y": 0, "w": 4, "h": 4}}})",
         "sprite \"A\" names page 2, but the atlas has 1 page"},
        {"empty rectangle",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 0, "x": 0, "y": 0, "w": 0, "h": 4}}})",
         "sprite \"A\" has an empty rectangle"},
        {"rectangle past the page's right edge",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 0, "x": 20, "y": 0, "w": 16, "h": 16}}})",
         "sprite \"A\" rectangle (x 20, y 0, w 16, h 16) lies outside page \"Cards_0.png\" "
         "(32x16)"},
        {"rectangle above the page",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 0, "x": 0, "y": -1, "w": 4, "h": 4}}})",
         "lies outside page"},
        {"missing page file", R"({"pages": ["Cards_9.png"], "sprites": {}})",
         "page \"Cards_9.png\" could not be loaded"},
        {"number no double holds",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 0, "x": 1e999, "y": 0, "w": 4, "h": 4}}})",
         "invalid JSON"},
        {"number beyond any page",
         R"({"pages": ["Cards_0.png"], "sprites": {"A": {"page": 0, "x": 1e300, "y": 0, "w": 4, "h": 4}}})",
         "sprite \"A\" has \"x\" out of range"},
        // Pages are read from the atlas's folder only, whatever the manifest says.
        {"page above the folder", R"({"pages": ["../../outside.png"], "sprites": {}})",
         "page \"../../outside.png\" lies outside the atlas's folder"},
        {"page climbing out through a subfolder",
         R"({"pages": ["Cards_0.png", "sub/../../Images/Cards_0.png"], "sprites": {}})",
         "page \"sub/../../Images/Cards_0.png\" lies outside"},
        {"absolute page path", R"({"pages": ["/etc/hostname"], "sprites": {}})",
         "page \"/etc/hostname\" lies outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Base() + ".json");
        if (c.manifest) WriteManifest(c.manifest);
        try {
            SpriteAtlas::Load(host.Renderer(), Base());
            ADD_FAILURE() << "loaded";
        } catch (const AtlasError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(Base() + ".json: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace sc
