// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "features/shell/RemoteConfigManager.h"
#include "support/HeadlessApp.h"
#include "support/HttpFaultServer.h"
#include "support/TempDir.h"

namespace sc {
namespace {

using test::HeadlessApp;
using test::HeadlessAppOptions;
using test::TempDir;

// Covers the way from a published configuration to the update notice: first the version comparison
// alone, then whole app runs set up through WithConfig. The configuration comes from a file in the
// fixture's directory, from a loopback HttpFaultServer or from the app's bundled copy. The fetch
// does not finish at start-up, so the runs wait for a log line or a state before they judge the
// result by the log, the manager's defaults and the Popup.
TEST(RemoteConfigVersions, ComparesDottedVersionsPartByPart) {
    struct Case {
        const char* running;
        const char* published;
        // An empty optional means the two cannot be compared, which is kept apart from "not
        // newer".
        std::optional<bool> newer;
    };
    // Parts compare as numbers, so 1.0.10 is above 1.0.9 although it sorts lower as text, and
    // missing parts count as zero, so 1.0 equals 1.0.0. An empty side, a suffix, a leading space,
    // bare dots or a number too big for 64 bits gives no answer.
    const Case cases[] = {
        {"1.0.5", "1.0.6", true},
        {"1.0.6", "1.0.6", false},
        {"1.0.6", "1.0.5", false},
        {"1.0.9", "1.1.0", true},
        {"1.0.9", "2.0", true},
        {"1.1", "1.0.9", false},  // joined digits would call 109 newer than 11
        {"1.0.9", "1.0.10", true},
        {"1.0", "1.0.0", false},
        {"1.0.7", "", std::nullopt},
        {"", "1.0.7", std::nullopt},
        {"1.0.7", "1.0.8-beta", std::nullopt},
        {"1.0.7", " 1.0.8", std::nullopt},
        {"1.0.7", "...", std::nullopt},
        {"1.0.7", "99999999999999999999.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " vs " + c.published);
        EXPECT_EQ(RemoteConfigManager::IsNewer(c.running, c.published), c.newer);
    }
}

// An empty appVersion is not taken as the running version itself: the slow-service test passes
// none and still expects a notice, while IsNewer gives no answer for an empty side.
HeadlessAppOptions WithConfig(std::string address, std::string appVersion = "") {
    HeadlessAppOptions options;
    options.remoteConfig = std::move(address);
    options.appVersion = std::move(appVersion);
    return options;
}

class RemoteConfigCheck : public ::testing::Test {
protected:
    // The version goes into the JSON unescaped, so it must hold no quotes or backslashes. Each
    // call writes the same config.json, so an address from an earlier call then leads to the new
    // content.
    std::string Published(const std::string& version) {
        return "file://" +
               dir.Write("config.json",
                         R"({"version": ")" + version +
                             R"(", "app_link_android": "https://store.example/soundcards"})");
    }
    TempDir dir{"sc-remote"};
};

TEST_F(RemoteConfigCheck, AHigherPublishedVersionRaisesTheUpdateNoticeWithTheStoreLink) {
    struct Case {
        const char* running;
        const char* published;
        bool notice;
    };
    // The last row publishes an empty version, for which IsNewer has no answer; that must raise no
    // notice, just like a plain "not newer".
    const Case cases[] = {{"1.0.5", "1.0.6", true},
                          {"1.0.6", "1.0.6", false},
                          {"1.0.6", "1.0.5", false},
                          {"1.0.6", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " vs " + c.published);
        HeadlessApp app(WithConfig(Published(c.published), c.running));
        ASSERT_TRUE(
            app.FramesUntil("log ~ \"Application version: " + std::string(c.running) + "\""));
        EXPECT_TRUE(app.Holds("log ~ \"Fetch completed successfully!\""));
        EXPECT_TRUE(app.Holds("log ~ \"Remote data loaded and ready.\""));
        EXPECT_TRUE(app.Holds("RemoteConfigManager.defaults.count == 4"));
        EXPECT_TRUE(app.Holds(
            "RemoteConfigManager.defaults.propertyname_string == \"default local string\""));
        EXPECT_TRUE(app.Holds("RemoteConfigManager.defaults.propertyname_bool == false"));
        // The extra second gives a notice time to appear, without which the popCount == 0 checks
        // could pass too early.
        app.Seconds(1);
        if (c.notice) {
            EXPECT_TRUE(app.Holds("Popup.popCount == 1"));
            EXPECT_TRUE(app.Holds("ui.Popup.visible == true"));
            EXPECT_TRUE(app.Holds("Popup.externExtra == \"https://store.example/soundcards\""));
            EXPECT_TRUE(app.Holds("Popup.Title.text == \"Notice\""));
            // OK alone does not open the link; it brings up the parental gate, which the long hold
            // then passes.
            app.Run("tap Popup.ButtonGroupOK.buttonOK\nhold ui.ParentalGate.buttonHold 3.2");
            EXPECT_TRUE(app.Holds("log ~ \"Open URL: https://store.example/soundcards\""));
        } else {
            EXPECT_TRUE(app.Holds("Popup.popCount == 0"));
            EXPECT_TRUE(app.Holds("Popup.externExtra == \"\""));
        }
    }
}

TEST_F(RemoteConfigCheck, FailuresAreLoggedAndRaiseNoNotice) {
    struct Case {
        // Owns its text because one address is built at run time from the temporary directory; a
        // bare pointer to it would dangle.
        std::string address;
        const char* line;
    };
    // The first two rows get as far as the fetch and fail there, while the gopher address already
    // fails in the dependency check.
    const Case cases[] = {
        {"http://127.0.0.1:9/config.json", "Fetch failed for unknown reason"},
        {"file://" + dir.File("none.json"), "Fetch failed for unknown reason"},
        {"gopher://example.com/config.json",
         "Could not resolve all remote configuration dependencies: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        HeadlessApp app(WithConfig(c.address, "1.0.0"));
        ASSERT_TRUE(app.FramesUntil("log ~ \"" + std::string(c.line) + "\""));
        app.Seconds(1);
        EXPECT_FALSE(app.Holds("log ~ \"Remote data loaded and ready.\""));
        EXPECT_TRUE(app.Holds("Popup.popCount == 0"));
    }
    // A failed dependency check stops before the defaults and the fetch.
    HeadlessApp app(WithConfig("gopher://example.com/config.json"));
    ASSERT_TRUE(app.FramesUntil("log ~ \"dependencies\""));
    EXPECT_TRUE(app.Holds("RemoteConfigManager.defaults.count == 0"));
    // The trailing space lets this match both "Fetch failed" and "Fetch completed", so neither
    // outcome may have been logged.
    EXPECT_FALSE(app.Holds("log ~ \"Fetch \""));
}

TEST_F(RemoteConfigCheck, TheBundledConfigurationPublishesTheBuildsOwnVersion) {
    HeadlessApp app;
    ASSERT_TRUE(app.FramesUntil("log ~ \"Remote data loaded and ready.\""));
    app.Seconds(1);
    // SC_APP_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    EXPECT_TRUE(app.Holds("log ~ \"Application version: " SC_APP_VERSION "\""));
    EXPECT_TRUE(app.Holds("Popup.popCount == 0"));
}

// The fetch takes real time; a script waiting for its result in app seconds must not outrun it.
TEST_F(RemoteConfigCheck, ScriptsWaitForASlowServiceInRealTime) {
    // The version must stay above the build's own, since the script waits for the notice it
    // raises.
    dir.Write("config.json",
              R"({"version": "9.0.0", "app_link_android": "https://store.example/slow"})");
    HttpFaultServer server(dir.Path());
    // Five app seconds of unpaced headless frames pass well within the stall.
    server.SetFault("/config.json",
                    HttpFaultServer::StallAfter(0, std::chrono::milliseconds(3000)));
    HeadlessApp app(WithConfig(server.BaseUrl() + "/config.json"));
    EXPECT_TRUE(app.Script("wait-until Popup.popCount == 1 5"));
    EXPECT_TRUE(app.Holds("Popup.externExtra == \"https://store.example/slow\""));
}

TEST_F(RemoteConfigCheck, LeavingTheSceneWhileAFetchRunsIsSafe) {
    dir.Write("config.json", R"({"version": "1.0.0"})");
    HttpFaultServer server(dir.Path());
    // A loopback service that holds its answer back while the scene is replaced twice.
    server.SetFault("/config.json",
                    HttpFaultServer::StallAfter(0, std::chrono::milliseconds(2000)));
    HeadlessApp app(WithConfig(server.BaseUrl() + "/config.json"));
    // A few frames let the fetch get under way, so that each LoadScene replaces the scene while
    // the answer is still held back.
    app.Frames(3);
    app.Host().LoadScene("MainScene");
    app.Frames(3);
    app.Host().LoadScene("MainScene");
    // The defaults are set before the fetch, so this shows the newest scene's manager starting up
    // without waiting out the stall. The app is declared after the server and is therefore
    // destroyed first.
    EXPECT_TRUE(app.FramesUntil("RemoteConfigManager.defaults.count == 4"));
}

}  // namespace
}  // namespace sc
