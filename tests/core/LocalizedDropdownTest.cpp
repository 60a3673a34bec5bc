// SPDX-License-Identifier: Apache-2.0
// The language chooser and the link buttons on the settings page of the real main scene.

#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/sdl/SdlDevice.h"
#include "base/Log.h"
#include "core/Settings.h"
#include "ports/Preferences.h"
#include "support/HeadlessApp.h"
#include "support/RunBinary.h"

namespace sc::test {
namespace {

constexpr const char* kOpenSettings = R"(
    tap ui.LobbyMode.buttonSettings
    wait 0.5
    expect ui.SettingsPopup.visible == true
)";

// A grown-up passes the gate that a link button opened.
constexpr const char* kPassGate = "\nhold ui.ParentalGate.buttonHold 3.2\n";

// Opens the chooser and picks entry `index` (0 Korean, 1 English, 2 Indonesian).
std::string Choose(int index) {
    const std::string option = "LocalizedDropdown.dropdown.option[" + std::to_string(index) + "]";
    return "tap LocalizedDropdown.dropdown\nwait 0.1\nexpect " + option + ".visible == true\ntap " +
           option + "\nwait 0.1\n";
}

HeadlessApp Device(const char* lang) {
    HeadlessAppOptions options;
    options.lang = lang;
    return HeadlessApp(options);
}

TEST(LocalizedDropdown, SetUpSelectsTheDeviceLanguageEntryAndStoresNothing) {
    struct Case {
        const char* device;
        const char* language;  // set at start-up
        int entry;             // selected in the chooser, -1 for none
        const char* caption;
    };
    const Case cases[] = {
        {"ko", "Korean", 0, "한국어"},
        {"en", "English", 1, "English"},
        {"id", "Indonesian", 2, "Bahasa Indonesia"},
        // The chooser has no entry for Japanese; the start-up language falls back to English.
        {"ja", "English", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        HeadlessApp app = Device(c.device);
        EXPECT_TRUE(app.Holds(std::string("Localization.language == \"") + c.language + "\""));
        EXPECT_EQ(app.Number("LocalizedDropdown.dropdown.value"), c.entry);
        EXPECT_TRUE(app.Holds(std::string("LocalizedDropdown.dropdown.captionText.text == \"") +
                              c.caption + "\""));
        EXPECT_TRUE(
            app.Holds("LocalizedDropdown.dropdown.option[2].label.text == \"Bahasa Indonesia\""));
        EXPECT_FALSE(app.Host().Prefs().HasKey("language"));
        EXPECT_FALSE(log::HistoryContains("Language chosen"));
    }
}

TEST(LocalizedDropdown, ChoosingSetsTheLanguageAtOnceAndStoresIt) {
    HeadlessApp app = Device("en");
    app.Run(kOpenSettings);
    EXPECT_TRUE(app.Holds("ui.SettingsPopup.Title.text == \"Settings\""));
    EXPECT_TRUE(app.Holds("ButtonToyLink.backgroundImage.sprite == \"toy_other\""));
    app.Run(Choose(0) + R"(
        expect LocalizedDropdown.dropdown.expanded == false
        expect LocalizedDropdown.dropdown.captionText.text == "한국어"
        expect Localization.language == "Korean"
        expect prefs.language == "Korean"
        expect ui.SettingsPopup.Title.text == "설정"
        expect ButtonToyLink.backgroundImage.sprite == "toy_ko"
    )");
    // Back to English: the toy-shop picture changes in the same frame as the choice.
    app.Run("tap LocalizedDropdown.dropdown\nwait 0.1\ntap LocalizedDropdown.dropdown.option[1]");
    EXPECT_TRUE(app.Holds("ButtonToyLink.backgroundImage.sprite == \"toy_other\""));
    EXPECT_TRUE(app.Holds("prefs.language == \"English\""));
    EXPECT_TRUE(app.Holds("ui.LobbyMode.Title.text == \"Sound Cards\""));
}

TEST(LocalizedDropdown, ToyShopLinkFollowsTheDeviceWhileThePictureFollowsTheChoice) {
    struct Case {
        const char* device;
        int choice;
        const char* picture;
        bool koreanShop;
    };
    const Case cases[] = {
        {"ko", 1, "toy_other", true},  // a Korean device with English chosen
        {"ko", 0, "toy_ko", true},
        {"en", 0, "toy_ko", false},  // Korean chosen on an English device
        {"ja", 2, "toy_other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " choosing " + std::to_string(c.choice));
        HeadlessApp app = Device(c.device);
        app.Run(std::string(kOpenSettings) + Choose(c.choice) +
                "tap ui.SettingsPopup.buttonToyShop" + kPassGate);
        EXPECT_TRUE(app.Holds(std::string("ButtonToyLink.backgroundImage.sprite == \"") +
                              c.picture + "\""));
        const Settings& s = app.Ctx().settings;
        EXPECT_EQ(app.Host().Device().LastOpenedUrl(),
                  c.koreanShop ? s.toyShopLinkKorean : s.toyShopLinkOther);
    }
}

TEST(LocalizedDropdown, PrivacyAndDeveloperButtonsOpenTheirLinks) {
    HeadlessApp app = Device("ko");
    const Settings& s = app.Ctx().settings;
    app.Run(std::string(kOpenSettings) + "tap ui.SettingsPopup.buttonPrivacy" + kPassGate);
    EXPECT_EQ(app.Host().Device().LastOpenedUrl(), s.privacyLink);
    app.Run(std::string("tap ui.SettingsPopup.buttonDeveloper") + kPassGate);
    EXPECT_EQ(app.Host().Device().LastOpenedUrl(), s.developerLink);
}

// The back key closes the settings page while its language list is open, on the pack screen and
// on the deck: the list closes with the page, so when the page comes back the next tap lands on
// the page ("Download All" opens the premium offer), not on a language of a list left open.
TEST(LocalizedDropdown, ThePageClosedByTheBackKeyClosesItsLanguageList) {
    const std::pair<const char*, const char*> openers[] = {
        {"the pack screen", "tap ui.LobbyMode.buttonSettings"},
        {"the deck", "tap PackSelector.buttonStart\nwait 1\ntap SoundCardDeck.obj_optionbtnEnable"},
    };
    for (const auto& [where, open] : openers) {
        SCOPED_TRACE(where);
        HeadlessApp app = Device("en");
        const std::string openPage = std::string(open) + "\nwait 0.5\n";
        EXPECT_TRUE(app.Script(openPage + R"(
            tap LocalizedDropdown.dropdown
            wait 0.1
            expect LocalizedDropdown.dropdown.expanded == true
            key back
            wait 0.5
            expect ui.SettingsPopup.visible == false
            expect LocalizedDropdown.dropdown.expanded == false
        )"));
        EXPECT_TRUE(app.Script(openPage + R"(
            expect ui.SettingsPopup.visible == true
            expect LocalizedDropdown.dropdown.expanded == false
            tap ui.SettingsPopup.buttonPremium
            wait 0.5
            expect ui.PremiumPopup.visible == true
            expect Localization.language == "English"
            expect prefs.language == 0
        )"));
    }
}

TEST(LocalizedDropdown, TheStoredChoiceWinsAtTheNextStart) {
    TempDir dir("chooser");
    const std::vector<std::string> run = {
        "--headless",        "--script",   dir / "s.txt", "--content",
        SC_TEST_CONTENT_DIR, "--data-dir", dir / "data",  "--scene",
        "MainScene",         "--lang",     "ko"};
    WriteFile(dir / "s.txt", std::string("wait 0.1\nexpect Localization.language == \"Korean\"\n") +
                                 kOpenSettings + Choose(2) +
                                 "expect prefs.language == \"Indonesian\"\n");
    auto first = RunSoundCards(run, dir.Path().string());
    ASSERT_EQ(first.exitCode, 0) << first.output;

    // The Korean device starts in the chosen language, and the chooser shows it.
    WriteFile(dir / "s.txt",
              "wait 0.1\n"
              "expect Localization.language == \"Indonesian\"\n"
              "expect LocalizedDropdown.dropdown.captionText.text == \"Bahasa Indonesia\"\n"
              "expect ui.LobbyMode.Title.text == \"Kartu Suara\"\n");
    auto second = RunSoundCards(run, dir.Path().string());
    EXPECT_EQ(second.exitCode, 0) << second.output;
}

}  // namespace
}  // namespace sc::test
