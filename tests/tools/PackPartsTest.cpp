// SPDX-License-Identifier: Apache-2.0
// The pack builder's parts: the atlas packer and the picture fitting.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tools/pack/AtlasPacker.h"
#include "tools/pack/Picture.h"

namespace sc::pack {
namespace {

Picture Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Picture p(w, h);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = r;
        p.rgba[i + 1] = g;
        p.rgba[i + 2] = b;
        p.rgba[i + 3] = a;
    }
    return p;
}

bool SamePixel(const uint8_t* a, const uint8_t* b) {
    return std::equal(a, a + 4, b);
}

TEST(AtlasPacker, SpritesLieApartOnPagesWithTheirEdgesRepeated) {
    std::mt19937 random(3);
    std::vector<Picture> pictures;
    for (int i = 0; i < 60; ++i) {
        Picture p = Filled(1 + random() % 700, 1 + random() % 600, static_cast<uint8_t>(i), 7,
                           static_cast<uint8_t>(random()));
        // A distinct corner and a distinct edge, to see them copied outwards.
        p.At(0, 0)[0] = 201;
        p.At(p.width - 1, p.height - 1)[1] = 202;
        pictures.push_back(std::move(p));
    }
    std::vector<NamedPicture> sprites;
    for (size_t i = 0; i < pictures.size(); ++i)
        sprites.push_back({"s" + std::to_string(i), &pictures[i]});
    const Atlas atlas = PackAtlas(sprites);
    ASSERT_EQ(atlas.placements.size(), sprites.size());
    EXPECT_GT(atlas.pages.size(), 1u);
    std::map<int, std::vector<Placement>> byPage;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Placement& at = atlas.placements[i];
        const Picture& p = pictures[i];
        SCOPED_TRACE(at.name);
        EXPECT_EQ(at.name, sprites[i].name);  // in the order given
        const Picture& page = atlas.pages[at.page];
        EXPECT_LE(page.width, kMaxAtlasPage);
        EXPECT_LE(page.height, kMaxAtlasPage);
        ASSERT_EQ(at.w, p.width);
        ASSERT_EQ(at.h, p.height);
        ASSERT_TRUE(at.x >= 1 && at.y >= 1 && at.x + at.w < page.width &&
                    at.y + at.h < page.height);
        for (int y = 0; y < p.height; y += std::max(1, p.height / 7))
            for (int x = 0; x < p.width; x += std::max(1, p.width / 7))
                ASSERT_TRUE(SamePixel(page.At(at.x + x, at.y + y), p.At(x, y)));
        EXPECT_TRUE(SamePixel(page.At(at.x - 1, at.y - 1), p.At(0, 0)));
        EXPECT_TRUE(SamePixel(page.At(at.x + at.w, at.y + at.h), p.At(p.width - 1, p.height - 1)));
        EXPECT_TRUE(SamePixel(page.At(at.x + at.w / 2, at.y - 1), p.At(at.w / 2, 0)));
        EXPECT_TRUE(SamePixel(page.At(at.x - 1, at.y + at.h / 2), p.At(0, at.h / 2)));
        for (const Placement& other : byPage[at.page]) {
            const bool apart = at.x + at.w + 1 < other.x || other.x + other.w + 1 < at.x ||
                               at.y + at.h + 1 < other.y || other.y + other.h + 1 < at.y;
            EXPECT_TRUE(apart) << "overlaps " << other.name;
        }
        byPage[at.page].push_back(at);
    }
    EXPECT_NE(AtlasManifest("Cards", atlas).find("\"Cards_1.png\""), std::string::npos);
    Picture big(2047, 4);
    EXPECT_THROW(PackAtlas({{"big", &big}}), PictureError);
    EXPECT_THROW(PackAtlas({{"a", &pictures[0]}, {"a", &pictures[1]}}), PictureError);
}

TEST(FitPicture, KeepsTheRightSizeAndScalesTheRestToCoverOrFit) {
    // A picture of the card's size is taken pixel for pixel.
    Picture exact = Filled(40, 52, 10, 20, 30);
    exact.At(3, 4)[0] = 99;
    EXPECT_EQ(FitPicture(exact, 40, 52, Fit::Cover).rgba, exact.rgba);

    // A wide picture, red on its left third, green in the middle, blue on its right third.
    Picture wide(90, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 90; ++x) {
            uint8_t* px = wide.At(x, y);
            px[x / 30] = 255;
            px[3] = 255;
        }
    // Covering a square keeps the middle, cropping the sides.
    const Picture cover = FitPicture(wide, 20, 20, Fit::Cover);
    for (int x : {0, 10, 19}) {
        const uint8_t* px = cover.At(x, 10);
        EXPECT_GT(px[1], 200) << x;
        EXPECT_EQ(px[3], 255);
    }
    // Fitting into a square keeps everything, padded with transparent rows.
    const Picture contain = FitPicture(wide, 30, 30, Fit::Contain);
    EXPECT_EQ(contain.At(15, 0)[3], 0);
    EXPECT_EQ(contain.At(15, 29)[3], 0);
    EXPECT_GT(contain.At(2, 15)[0], 200);
    EXPECT_GT(contain.At(28, 15)[2], 200);

    // Transparent pixels lend no colour: a white dot on transparent black scales to white.
    Picture dot = Filled(8, 8, 0, 0, 0, 0);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) std::fill(dot.At(x, y), dot.At(x, y) + 4, 255);
    const Picture grown = FitPicture(dot, 32, 32, Fit::Cover);
    for (int x = 4; x < 28; ++x) {
        const uint8_t* px = grown.At(x, 16);
        if (px[3] > 16) {
            EXPECT_GT(px[0], 240) << x;
        }
    }
}

}  // namespace
}  // namespace sc::pack
