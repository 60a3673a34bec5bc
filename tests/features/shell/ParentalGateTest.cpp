// SPDX-License-Identifier: Apache-2.0
// The parental gate on the headless host: every grown-up button waits behind it (the settings
// page's links, "Download All", the update notice's store link), a child's taps, swipes and short
// presses do not pass it, a grown-up's three-second hold does, each action asks anew, closing
// drops the action, and a classroom can turn the gate off.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/Log.h"
#include "core/Settings.h"
#include "features/deck/DeckGestures.h"
#include "features/shell/ParentalGate.h"
#include "features/ui/Popup.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

constexpr const char* kOpenSettings = "tap ui.LobbyMode.buttonSettings\nwait 0.5\n";
constexpr const char* kPassGate = "hold ui.ParentalGate.buttonHold 3.2\nwait 0.3\n";

struct GatedCase {
    const char* what;
    const char* ask;    // script lines that press the grown-up button
    const char* acted;  // holds once its action has run
    const char* idle;   // holds while it has not
};

// The store page comes from the published configuration: an out-of-date app gets the notice.
const GatedCase kGated[] = {
    {"privacy policy", "tap ui.SettingsPopup.buttonPrivacy",
     "log ~ \"Open URL: https://soundcards.example/privacy\"", "ParentalGate.passes == 0"},
    {"developer", "tap ui.SettingsPopup.buttonDeveloper",
     "log ~ \"Open URL: https://soundcards.example/developer\"", "ParentalGate.passes == 0"},
    {"toy shop", "tap ui.SettingsPopup.buttonToyShop",
     "log ~ \"Open URL: https://soundcards.example/toyshop\"", "ParentalGate.passes == 0"},
    {"Download All",
     "tap ui.SettingsPopup.buttonPremium\nwait 0.5\ntap ui.PremiumPopup.buttonDownload",
     "ui.DownloadPopup.visible == true", "ui.DownloadPopup.visible == false"},
};

TEST(ParentalGate, EachGrownUpButtonActsOnlyOnceTheGateIsPassed) {
    for (const GatedCase& c : kGated) {
        SCOPED_TRACE(c.what);
        HeadlessApp app;
        EXPECT_TRUE(app.Script(std::string(kOpenSettings) + c.ask + "\nwait 0.5"));
        EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == true"));
        EXPECT_TRUE(app.Holds(c.idle)) << "nothing happens on the tap";
        EXPECT_FALSE(app.Holds("log ~ \"Open URL\""));
        EXPECT_TRUE(app.Script(kPassGate));
        EXPECT_TRUE(app.Holds(c.acted));
        EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == false"));
        EXPECT_TRUE(app.Holds("ParentalGate.passes == 1"));
    }
}

TEST(ParentalGate, TheUpdateNoticesStoreLinkWaitsBehindTheGate) {
    HeadlessApp app;
    Popup& popup = Find<Popup>(app);
    popup.SetExternExtra("https://store.example/soundcards");
    popup.UpdatePopup();
    app.Run("wait 0.5\ntap Popup.ButtonGroupOK.buttonOK\nwait 0.5");
    EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == true"));
    EXPECT_TRUE(app.Holds("ui.Popup.visible == true")) << "the notice stays under the gate";
    EXPECT_FALSE(app.Holds("log ~ \"Open URL\""));
    // Closed without passing: the notice is still there, and nothing opened.
    app.Run("tap ui.ParentalGate.buttonClose\nwait 0.5");
    EXPECT_TRUE(app.Holds("ui.Popup.visible == true"));
    EXPECT_FALSE(app.Holds("log ~ \"Open URL\""));
    // Passed: the link opens, and the notice comes back as it always does after OK.
    const int shown = popup.PopCount();
    app.Run(std::string("tap Popup.ButtonGroupOK.buttonOK\nwait 0.5\n") + kPassGate);
    EXPECT_TRUE(app.Holds("log ~ \"Open URL: https://store.example/soundcards\""));
    EXPECT_EQ(popup.PopCount(), shown + 1);
    EXPECT_TRUE(app.Holds("ui.Popup.visible == true"));
}

// What a 3-to-6-year-old does with the gate leaves it shut.
TEST(ParentalGate, TapsSwipesAndShortPressesDoNotPassIt) {
    HeadlessApp app;
    app.Run(std::string(kOpenSettings) + "tap ui.SettingsPopup.buttonPrivacy\nwait 0.5");
    ParentalGate& gate = Find<ParentalGate>(app);
    for (int i = 0; i < 20; ++i) app.Run("tap ui.ParentalGate.buttonHold");
    EXPECT_LT(gate.Progress(), 0.1);
    // Presses of two seconds each, one after another, do not add up.
    for (int i = 0; i < 4; ++i) app.Run("hold ui.ParentalGate.buttonHold 2\nwait 0.1");
    EXPECT_EQ(gate.Progress(), 0);
    // A finger that slides while it holds lets go of the button.
    app.Run("press 0 ui.ParentalGate.buttonHold\nmove 0 120 0 0.4\nwait 3\nrelease 0");
    // Presses beside the button, with several fingers.
    app.Run(
        "press 1 ui.ParentalGate.Title\npress 2 ui.ParentalGate.Description\nwait 4\n"
        "release 1\nrelease 2");
    EXPECT_EQ(gate.Passes(), 0);
    EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == true"));
    EXPECT_FALSE(app.Holds("log ~ \"Open URL\""));
    // The hold fills the bar it shows.
    app.Run("press 0 ui.ParentalGate.buttonHold\nwait 1.5");
    EXPECT_NEAR(gate.fill->slider->value, 0.5, 0.05);
    app.Run("release 0");
    EXPECT_EQ(gate.fill->slider->value, 0);
}

TEST(ParentalGate, EachActionAsksAnewAndClosingDropsIt) {
    HeadlessApp app;
    app.Run(std::string(kOpenSettings) + "tap ui.SettingsPopup.buttonPrivacy\nwait 0.5\n" +
            kPassGate);
    EXPECT_EQ(log::HistoryCount("Open URL"), 1u);
    // A pass opens one link: the next button asks again.
    app.Run("tap ui.SettingsPopup.buttonDeveloper\nwait 0.5");
    EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == true"));
    EXPECT_EQ(log::HistoryCount("Open URL"), 1u);
    // Closed by the back key: the developer page is forgotten, and the next pass opens only the
    // toy shop.
    app.Run("key back\nwait 0.5");
    EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == false"));
    EXPECT_TRUE(app.Holds("ui.SettingsPopup.visible == true"));
    app.Run(std::string("tap ui.SettingsPopup.buttonToyShop\nwait 0.5\n") + kPassGate);
    EXPECT_EQ(log::HistoryCount("Open URL"), 2u);
    EXPECT_FALSE(app.Holds("log ~ \"Open URL: https://soundcards.example/developer\""));
    // The page that asked closes, by whatever way: the gate goes with it.
    app.Run("tap ui.SettingsPopup.buttonPrivacy\nwait 0.5");
    app.Rt().UI().Hide("SettingsPopup");
    app.Run("wait 0.5");
    EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == false"));
    EXPECT_EQ(log::HistoryCount("Open URL"), 2u);
}

TEST(ParentalGate, TheButtonStandsInADifferentPlaceFromTimeToTime) {
    HeadlessApp app;
    Find<ParentalGate>(app).SetSeed(7);
    app.Run(kOpenSettings);
    std::set<double> places;
    for (int i = 0; i < 12; ++i) {
        app.Run("tap ui.SettingsPopup.buttonPrivacy\nwait 0.3");
        places.insert(app.Number("ui.ParentalGate.buttonHold.x"));
        app.Run("tap ui.ParentalGate.buttonClose\nwait 0.3");
    }
    EXPECT_EQ(places, (std::set<double>{-260, 0, 260}));
}

TEST(ParentalGate, AClassroomTurnsItOff) {
    HeadlessAppOptions options;
    options.parentalGate = false;
    for (const GatedCase& c : kGated) {
        SCOPED_TRACE(c.what);
        HeadlessApp app(options);
        EXPECT_TRUE(app.Script(std::string(kOpenSettings) + c.ask + "\nwait 0.5"));
        EXPECT_TRUE(app.Holds(c.acted)) << "one tap acts";
        EXPECT_TRUE(app.Holds("ui.ParentalGate.visible == false"));
    }
}

}  // namespace
}  // namespace sc::test
