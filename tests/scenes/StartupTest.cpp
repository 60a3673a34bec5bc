// SPDX-License-Identifier: Apache-2.0
// Start-up on the headless host: the splash, the main scene and its start order.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/AtlasManager.h"
#include "core/AudioManager.h"
#include "engine/scene/Node.h"
#include "ports/Audio.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

TEST(Startup, SplashFadesOutOverOneSecondAfterTheClipThenOpensTheMainScene) {
    HeadlessAppOptions options;
    options.scene = "Splash";
    HeadlessApp app(options);
    // The fade starts only when the clip ends; the main scene opens when the fade ends.
    app.Run(R"(
        expect Splash.fadesStarted == 0
        wait-until Splash.fadesStarted == 1 6
        expect Splash.cameraAlpha > 0.9
        wait 0.5
        expect Splash.cameraAlpha < 0.9
        expect Splash.cameraAlpha > 0.1
        wait-until log ~ "Scene loaded: MainScene" 1.1
    )");
    EXPECT_EQ(app.Rt().SceneName(), "MainScene");
}

// The splash clip fills the window with its own shape on a screen of any shape: the edges that
// stick out are cropped, nothing is stretched.
TEST(Startup, SplashKeepsTheClipsShapeAndFillsTheWindow) {
    for (const auto& [w, h] : {std::pair{1920, 1080}, {2048, 1536}, {2340, 1080}, {1080, 1920}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        HeadlessAppOptions options;
        options.scene = "Splash";
        options.width = w;
        options.height = h;
        HeadlessApp app(options);
        app.Run("wait 1");
        const auto file = app.Dir().Path() / "splash.json";
        app.Host().Describe(file.string());
        std::ifstream in(file);
        const auto frame = nlohmann::json::parse(in);
        const nlohmann::json* clip = nullptr;
        for (const auto& part : frame["parts"])
            if (part["kind"] == "rawImage") clip = &part;
        ASSERT_NE(clip, nullptr);
        const auto& rect = (*clip)["rect"];
        const auto& source = (*clip)["source"];
        EXPECT_NEAR(rect["w"].get<float>(), w, 0.5f);
        EXPECT_NEAR(rect["h"].get<float>(), h, 0.5f);
        const float shape = source["w"].get<float>() / source["h"].get<float>();
        EXPECT_NEAR(shape, static_cast<float>(w) / h, 0.01f) << "the clip is stretched";
        // What is cropped is cropped evenly, and only one way.
        const auto& texture = (*clip)["texture"];
        EXPECT_NEAR(source["x"].get<float>() * 2 + source["w"].get<float>(), texture[0], 0.5f);
        EXPECT_NEAR(source["y"].get<float>() * 2 + source["h"].get<float>(), texture[1], 0.5f);
        EXPECT_TRUE(source["x"].get<float>() < 0.5f || source["y"].get<float>() < 0.5f);
    }
}

// The splash clip waits while the user is away (it has no play button) and goes on when they
// come back.
TEST(Startup, TheSplashWaitsWhileTheAppIsInTheBackground) {
    HeadlessAppOptions options;
    options.scene = "Splash";
    HeadlessApp app(options);
    app.Run(R"(
        wait 0.5
        window minimise
        expect Splash.isPlaying == false
        wait 6
        expect Splash.fadesStarted == 0
        window restore
        expect Splash.isPlaying == true
        wait-until log ~ "Scene loaded: MainScene" 4
    )");
    EXPECT_EQ(app.Rt().SceneName(), "MainScene");
}

TEST(Startup, MainSceneHoldsTheFirstPackAndItsCardsBeforeAnyChoice) {
    HeadlessApp app;
    EXPECT_TRUE(app.Holds("PackSelector.currentPack.dataIndex == 0"));
    EXPECT_TRUE(app.Holds("PackSelector.currentPack.model.preFix == \"pack1_\""));
    EXPECT_TRUE(app.Holds("PackSelector.list[0].cardSpriteName == \"card_pack1\""));
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[0].videoName == \"pack1_video_01\""));
    EXPECT_GE(app.Number("SoundCardDeck.listCount"), 6);
    EXPECT_TRUE(app.Holds("ui.LobbyMode.visible == true"));
    EXPECT_TRUE(app.Holds("ui.PlayerMode.visible == false"));
    EXPECT_GE(app.Number("SoundCardApplicationManager.itemCount"), 30);
}

// The pictures of the first screens are decoded on workers while the scene is built and set up;
// by the end of the first frame every one of them is a texture, ready to be drawn.
TEST(Startup, FirstScreensHaveTheirPicturesByTheEndOfTheFirstFrame) {
    HeadlessApp app;
    EXPECT_TRUE(app.Holds("log ~ \"First frame done: MainScene\""));
    for (const char* path :
         {"Packs.pack[0].image", "Packs.pack[1].image", "Deck.card[0].image", "Deck.card[1].image",
          "PackSelector.backgroundImage", "PackSelector.buttonStart"}) {
        SCOPED_TRACE(path);
        Node* node = app.NodeAt(path);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->image, nullptr);
        ASSERT_NE(node->image->sprite, nullptr);
        EXPECT_NE(node->image->sprite->texture, nullptr);
    }
    // A pack opened later loads its own page when its cards are first shown.
    app.Run("tap PackSelector.buttonSlideRight\nwait 1\ntap PackSelector.buttonStart\nwait 1");
    Node* card = app.NodeAt("Deck.card[0].image");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->image->sprite, nullptr);
    EXPECT_NE(card->image->sprite->texture, nullptr);
}

TEST(Startup, RegistriesKeepTheirFirstInstanceWhenTheMainSceneLoadsAgain) {
    HeadlessApp app;
    AtlasManager* atlas = AtlasManager::Instance;
    AudioManager* audio = AudioManager::Instance;
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(audio, nullptr);
    const size_t clips = AudioManager::dictionaryAudios().size();
    EXPECT_GT(clips, 40u);
    app.Rt().LoadScene("MainScene");
    app.Frames(2);
    EXPECT_EQ(AtlasManager::Instance, atlas);
    EXPECT_EQ(AudioManager::Instance, audio);
    EXPECT_EQ(AudioManager::dictionaryAudios().size(), clips);
    EXPECT_NE(atlas->CardSprite("pack4_3_back"), nullptr);
    EXPECT_EQ(atlas->CardSprite("no_such_sprite"), nullptr);
    // The copies in the reloaded scene removed themselves.
    int registries = 0;
    for (const auto& root : app.Rt().Roots()) registries += root->Name() == "Registries" ? 1 : 0;
    EXPECT_EQ(registries, 1);
}

TEST(Startup, UnknownSoundIsALookupErrorThatLeavesTheEffectsSourceAlone) {
    HeadlessApp app;
    AudioManager& audio = *AudioManager::Instance;
    audio.Play("flip");
    EXPECT_EQ(audio.LastEffect(), "flip");
    EXPECT_THROW(audio.Play("no_such_sound"), SoundNotFoundError);
    EXPECT_EQ(audio.LastEffect(), "flip");
    EXPECT_TRUE(audio.EffectsSource->IsPlaying());
}

}  // namespace
}  // namespace sc::test
