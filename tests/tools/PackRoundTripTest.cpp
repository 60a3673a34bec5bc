// SPDX-License-Identifier: Apache-2.0
// soundcards-pack end to end: the example pack of docs/AUTHORING.md is built (pictures scaled,
// words spoken, clips re-encoded), the result is what the app reads, a second build gives the
// same files, and the real app opens the pack headless and plays its cards.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "adapters/curl/BucketManifest.h"
#include "adapters/ffmpeg/FfmpegAudioDecoder.h"
#include "core/LocalizationService.h"
#include "features/catalogue/NamingRules.h"
#include "features/catalogue/SoundCardData.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"
#include "tools/pack/MediaProbe.h"
#include "tools/pack/PackBuilder.h"
#include "tools/pack/Progress.h"

namespace sc::pack {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

BuildReport BuildExample(const fs::path& out) {
    BuildOptions options;
    options.manifest = std::string(SC_SOURCE_DIR) + "/content/example/pond.toml";
    options.out = out.string();
    options.interface = SC_TEST_CONTENT_DIR;
    Progress quiet(false);
    return BuildContent(options, quiet);
}

TEST(PackRoundTrip, TheExamplePackBuildsIntoWhatTheAppReads) {
    test::TempDir dir("pack-example");
    const fs::path content = dir.Path() / "content";
    const BuildReport report = BuildExample(content);
    ASSERT_TRUE(report.ok) << ::testing::PrintToString(report.problems.size()) << " "
                           << (report.problems.empty() ? "" : report.problems[0].Text());
    EXPECT_TRUE(report.warnings.empty()) << report.warnings[0].Text();

    const SoundCardData catalogue =
        SoundCardData::LoadFromFile((content / "Catalogue.json").string());
    ASSERT_EQ(catalogue.m_Items.size(), 3u);
    EXPECT_EQ(catalogue.m_Items[2].word, "Fish");
    EXPECT_EQ(catalogue.m_Items[2].prefix, "pond_");

    // Every name the naming rules form for the pack, at the card sizes.
    const nlohmann::json atlas = nlohmann::json::parse(Read(content / "Images/Cards.json"));
    const auto& sprites = atlas.at("sprites");
    EXPECT_EQ(sprites.at(PackSpriteName(1)).at("w"), 440);
    EXPECT_EQ(sprites.at(PackBackgroundSpriteName(1)).at("h"), 540);
    for (int card = 1; card <= 3; ++card) {
        SCOPED_TRACE(card);
        EXPECT_EQ(sprites.at(CardSpriteName("pond_", card)).at("h"), 520);
        EXPECT_EQ(sprites.at(CardBackSpriteName("pond_", card)).at("w"), 400);
        // Spoken by espeak-ng: a word's length of 44.1 kHz sound.
        const auto sound = FfmpegAudioDecoder::DecodeFile(
            (content / "Sounds" / (WordSoundName("pond_", card) + ".wav")).string(), "w", 44100, 1);
        EXPECT_GT(sound->Length(), 0.15);
        EXPECT_LT(sound->Length(), 2.0);
        // Re-encoded to the clip size the app plays, with a sound track.
        const MediaInfo clip =
            ProbeMedia((content / "bucket/videos" / VideoFileName("pond_", card)).string());
        EXPECT_EQ(clip.videoCodec, "h264");
        EXPECT_EQ(clip.width, 640);
        EXPECT_EQ(clip.height, 360);
        EXPECT_TRUE(clip.hasAudio);
        EXPECT_TRUE(
            fs::is_regular_file(content / "bucket/premiums" / VideoFileName("pond_", card)));
    }
    // Each clip is stored once: premiums/ is videos/ under its other name.
    EXPECT_EQ(fs::read_symlink(content / "bucket/premiums"), "videos");
    EXPECT_EQ(atlas.at("pages").size(), 1u);

    // The interface came from the other content folder, without its packs.
    EXPECT_TRUE(fs::is_regular_file(content / "Images/UI.json"));
    EXPECT_TRUE(fs::is_regular_file(content / "Sounds/dock.wav"));
    EXPECT_TRUE(fs::is_regular_file(content / "Splash/splash.mp4"));
    EXPECT_FALSE(fs::exists(content / "Sounds/pack1_01.wav"));
    EXPECT_FALSE(fs::exists(content / "Images/Cards_1.png"));
    EXPECT_FALSE(fs::exists(content / "bucket/videos/pack1_video_01.mp4"));

    LocalizationService texts;
    texts.ReadTables((content / "Localization").string());
    texts.SetCurrentLanguage("Korean");
    EXPECT_EQ(texts.Get("Card.1.1.Word"), "개구리");
    EXPECT_EQ(texts.Get("Pack.1.Title"), "연못");
    EXPECT_NO_THROW(texts.Get("Lobby.Start"));  // the interface's texts are there too

    // The bucket manifest, read by the storage client's own reader, lists every clip object with
    // its size and digest (the download in the next test checks the digests).
    const BucketManifest bucket = BucketManifest::Parse(Read(content / "bucket/manifest.json"));
    EXPECT_EQ(bucket.Count(), 6u);
    for (const char* folder : {"videos/", "premiums/"}) {
        for (int card = 1; card <= 3; ++card) {
            const std::string path = folder + VideoFileName("pond_", card);
            const ManifestEntry* entry = bucket.Find(path);
            ASSERT_NE(entry, nullptr) << path;
            EXPECT_EQ(static_cast<uintmax_t>(entry->size),
                      fs::file_size(content / "bucket" / path));
        }
    }

    // The same manifest gives the same files.
    const fs::path again = dir.Path() / "again";
    ASSERT_TRUE(BuildExample(again).ok);
    for (const char* file : {"bucket/manifest.json", "Images/Cards_0.png", "Images/Cards.json",
                             "Catalogue.json", "Sounds/pond_02.wav", "Localization/Packs.csv"})
        EXPECT_EQ(Read(content / file), Read(again / file)) << file;
}

TEST(PackRoundTrip, TheAppOpensABuiltPackAndPlaysItsCards) {
    test::TempDir dir("pack-play");
    const fs::path content = dir.Path() / "content";
    ASSERT_TRUE(BuildExample(content).ok);
    test::WriteFile(dir / "play.txt", R"(wait-until log ~ "Scene loaded: MainScene" 10
wait 0.5
expect PackSelector.packCount == 1
tap PackSelector.buttonStart
wait 1
expect Deck.card[0].image.sprite == "pond_1_back"
expect Deck.card[1].image.sprite == "pond_2_back"
expect Deck.card[2].image.sprite == "pond_3_back"
drag Deck.card[0] 0 -200 0.5
wait 1.5
expect SoundCardDeck.isDocked == true
tap SoundCardDeck.buttonPlay
wait-until log ~ "Video should play" 10
wait-until log ~ "End Video" 10
expect file.pond_video_01.mp4 == true
wait 1
drag Deck.card[0] 0 120 0.3
wait 1.2
tap SoundCardDeck.buttonFlip
wait 1
expect Deck.card[0].image.sprite == "pond_1"
drag Deck.card[0] 0 -200 0.5
wait 1.5
tap SoundCardDeck.buttonPlay
wait 0.4
expect SoundCardDeck.wordText.text == "Frog"
expect AudioManager.lastEffect == "pond_01"
)");
    const test::BinaryRun run =
        test::RunSoundCards({"--headless", "--script", dir / "play.txt", "--content",
                             content.string(), "--data-dir", dir / "data"},
                            dir.Path().string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace
}  // namespace sc::pack
