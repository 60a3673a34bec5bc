// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "features/catalogue/PackBuilder.h"

namespace sc {
namespace {

using ::testing::ElementsAre;

// Checks how a flat list of catalogue items becomes packs, and how one pack becomes its cards.
// Input is built in memory by Item, which leaves title and youtube_url empty, so no catalogue file
// is involved. BuildPackModels groups and orders the items, its packs feed BuildCardModels, and
// Text unwraps fields that are read back by name. The last test runs that whole chain while
// copying and relocating the models.
SoundCardData::Item Item(int pack, int no, std::string word, std::string prefix) {
    SoundCardData::Item item;
    item.id = pack * 100 + no;
    item.pack = pack;
    item.no = no;
    item.word = std::move(word);
    item.prefix = std::move(prefix);
    return item;
}

std::string Text(const FieldValue& v) {
    // A field of another type yields a marker string, so a mismatch shows up as a failed
    // comparison rather than a thrown std::bad_variant_access.
    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<not a text>";
}

TEST(PackBuilderTest, OnePackPerNumberWithWordsInCardOrder) {
    SoundCardData data;
    // Pack 2 is authored first and its cards come as 3, 1, 2, so neither the pack order nor the
    // word order can pass by following the input.
    data.m_Items = {
        Item(2, 3, "three", "late_"), Item(1, 1, "apple", "pack1_"), Item(3, 1, "sun", ""),
        Item(2, 1, "one", "pack2_"),  Item(2, 2, "two", "pack2_"),
    };
    const std::vector<ModelPack> packs = BuildPackModels(data);

    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0].cardSpriteName, "card_pack1");
    EXPECT_EQ(packs[0].cardBGName, "soundcard_bg_pack1");
    EXPECT_EQ(packs[2].cardSpriteName, "card_pack3");
    EXPECT_EQ(packs[2].cardBGName, "soundcard_bg_pack3");
    EXPECT_THAT(packs[1].words, ElementsAre("one", "two", "three"));
    EXPECT_EQ(packs[1].preFix, "pack2_");  // the item with card number 1, not the first authored
    EXPECT_EQ(packs[2].preFix, "");
}

TEST(PackBuilderTest, EqualCardNumbersKeepAuthoringOrder) {
    SoundCardData data;
    // The two items with card number 1 also share id 101, so their authoring order is what decides
    // that "first" leads and that its "x_" becomes the prefix.
    data.m_Items = {Item(1, 2, "b", "x_"), Item(1, 1, "first", "x_"), Item(1, 1, "second", "y_")};
    const std::vector<ModelPack> packs = BuildPackModels(data);
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_THAT(packs[0].words, ElementsAre("first", "second", "b"));
    EXPECT_EQ(packs[0].preFix, "x_");
}

TEST(PackBuilderTest, PackNumberWithoutItemsIsAnError) {
    SoundCardData data;
    data.m_Items = {Item(1, 1, "a", ""), Item(3, 1, "c", "")};
    EXPECT_THROW(BuildPackModels(data), CatalogueError);
}

TEST(PackBuilderTest, CardModelsFollowTheWordsAndShowTheirBack) {
    ModelPack pack;
    pack.preFix = "pack4_";
    pack.words = {"cat", "dog", "bird"};
    const std::vector<ModelSoundCard> cards = BuildCardModels(pack);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].videoName, "pack4_video_01");
    // The clip number is the word's position plus one, padded to two digits: index 2 gives "03".
    EXPECT_EQ(cards[2].videoName, "pack4_video_03");
    EXPECT_EQ(cards[1].word, "dog");
    for (const ModelSoundCard& card : cards) EXPECT_FALSE(card.isFront);

    ModelPack unprefixed;
    unprefixed.words = {"sun"};
    EXPECT_EQ(BuildCardModels(unprefixed)[0].videoName, "video_01");
}

// The models live in vectors that copy and move them; each must expose its own members.
TEST(PackBuilderTest, CopiedAndMovedModelsExposeTheirOwnFields) {
    SoundCardData data;
    data.m_Items = {Item(1, 1, "a", "p1_"), Item(1, 2, "b", "p1_"), Item(2, 1, "c", "p2_")};
    std::vector<ModelPack> packs = BuildPackModels(data);
    // Asking for more than the current capacity forces a reallocation.
    packs.reserve(packs.capacity() + 8);  // moves the elements again

    ModelPack copy = packs[0];
    packs[0].preFix = "changed_";
    packs[0].words.push_back("z");
    EXPECT_EQ(Text(copy.GetField("preFix")), "p1_");
    EXPECT_EQ(Text(packs[0].GetField("preFix")), "changed_");
    EXPECT_EQ(Text(packs[1].GetField("cardSpriteName")), "card_pack2");
    EXPECT_EQ(Text(packs[1].GetField("cardBGName")), "soundcard_bg_pack2");
    EXPECT_EQ(std::get<double>(copy.GetField("wordCount")), 2.0);
    EXPECT_EQ(std::get<double>(packs[0].GetField("wordCount")), 3.0);
    EXPECT_EQ(Text(copy.GetIndexedField("words", 1)), "b");
    // The pack has two words, so index 2 is just past the end; an index outside the list gives an
    // empty value, not an exception.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(copy.GetIndexedField("words", 2)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(copy.GetIndexedField("words", -1)));

    // Covers assignment over an existing model, where the earlier copy was constructed.
    copy = packs[1];
    EXPECT_EQ(Text(copy.GetField("preFix")), "p2_");

    std::vector<ModelSoundCard> cards = BuildCardModels(packs[1]);
    cards.reserve(cards.capacity() + 8);
    ModelSoundCard card = cards[0];
    cards[0].isFront = true;
    EXPECT_EQ(Text(card.GetField("videoName")), "p2_video_01");
    EXPECT_EQ(Text(card.GetField("word")), "c");
    EXPECT_FALSE(std::get<bool>(card.GetField("isFront")));
    EXPECT_TRUE(std::get<bool>(cards[0].GetField("isFront")));
}

}  // namespace
}  // namespace sc
