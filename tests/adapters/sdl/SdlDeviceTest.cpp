// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "adapters/sdl/SdlDevice.h"
#include "adapters/sdl/SdlHost.h"
#include "adapters/sdl/SdlTestSupport.h"
#include "base/Log.h"

namespace sc {
namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
    // A null value removes the variable, which is not the same as setting it to an empty string;
    // the tables below use both.
    void Set(const char* name, const char* value) {
        const char* old = ::getenv(name);
        // The old value is copied into a string before the change, because the pointer from getenv
        // may not survive a later setenv or unsetenv.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Undone newest first, so a name set twice ends at its original value: with "a" replaced
        // by "b" and then "c", the saved values are "a", "b", and "a" is written last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    // One entry for each Set call, in call order. An empty optional means the variable did not
    // exist and has to be removed again.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SdlDevice, SystemLanguageNamesTheLanguageInEnglish) {
    struct Case {
        const char* override;  // the settings' language
        const char* lang;      // the system locale when there is no override
        const char* expected;
    };
    // An override decides by its language code in either letter case, and a code outside the known
    // set gives "Unknown". An empty override falls through to LANG, where the region and encoding
    // are ignored and both "C" and an empty value give English.
    const Case cases[] = {
        {"ko", nullptr, "Korean"},         {"id", nullptr, "Indonesian"},
        {"en", nullptr, "English"},        {"in", nullptr, "Indonesian"},
        {"ja", nullptr, "Japanese"},       {"zh", nullptr, "Chinese"},
        {"fr", nullptr, "French"},         {"de", nullptr, "German"},
        {"es", nullptr, "Spanish"},        {"KO", nullptr, "Korean"},
        {"pt", nullptr, "Unknown"},        {"", "ko_KR.UTF-8", "Korean"},
        {"", "id_ID.UTF-8", "Indonesian"}, {"", "pt_BR.UTF-8", "Unknown"},
        {"", "C.UTF-8", "English"},        {"", "", "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("override '") + c.override + "', LANG '" + (c.lang ? c.lang : "") +
                     "'");
        ScopedEnv env;
        // These variables outrank LANG, so a value inherited from the shell running the tests
        // would otherwise decide the rows that have no override.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.Set(name, nullptr);
        env.Set("LANG", c.lang ? c.lang : "");
        SdlDevice device({.languageOverride = c.override});
        EXPECT_EQ(device.SystemLanguage(), c.expected);
    }
    EXPECT_EQ(SdlDevice::LanguageName("ko-KR"), "Korean");
}

TEST(SdlDevice, LocaleVariablesCountInTheirUsualOrder) {
    // $LANGUAGE (a list), then $LC_ALL, $LC_MESSAGES and $LANG: the first one set decides.
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // Empty values count as unset. LANGUAGE is searched entry by entry: ":C:ko_KR.UTF-8:id" passes
    // over the empty entry and "C" and settles on Korean. In LC_ALL or LC_MESSAGES, however, "C"
    // or "POSIX" is an answer, English, and hides a Korean LANG behind it.
    const Case cases[] = {
        {nullptr, nullptr, "ko_KR", "en_US.UTF-8", "Korean"},
        {nullptr, "id_ID.UTF-8", nullptr, "en_US.UTF-8", "Indonesian"},
        {nullptr, "id_ID", "ko_KR", "en_US", "Indonesian"},
        {"id:ko", "en_US", "ko_KR", "en_US", "Indonesian"},
        {":C:ko_KR.UTF-8:id", nullptr, nullptr, "en_US", "Korean"},
        {"", "", "", "ko_KR.UTF-8", "Korean"},
        {"C", nullptr, nullptr, "id_ID", "Indonesian"},
        {nullptr, "C", "ko_KR", "ko_KR", "English"},
        {nullptr, nullptr, "POSIX", "ko_KR", "English"},
        {nullptr, nullptr, nullptr, "ja_JP.eucJP", "Japanese"},
        {nullptr, nullptr, nullptr, nullptr, "English"},
    };
    for (const Case& c : cases) {
        const auto text = [](const char* v) { return v ? "'" + std::string(v) + "'" : "unset"; };
        SCOPED_TRACE("LANGUAGE " + text(c.language) + ", LC_ALL " + text(c.lcAll) +
                     ", LC_MESSAGES " + text(c.lcMessages) + ", LANG " + text(c.lang));
        ScopedEnv env;
        env.Set("LANGUAGE", c.language);
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        EXPECT_EQ(SdlDevice({}).SystemLanguage(), c.expected);
    }
}

TEST(SdlDevice, HeadlessDeviceReportsItsWindowAndOverrides) {
    SdlHost host({.headless = true, .width = 320, .height = 180});
    const auto dir = sdltest::FreshTempDir("device");
    // Neither level of this path is made here, so the directory check below shows that the device
    // creates missing parents too.
    const std::string data = (dir / "not" / "yet").string();

    SdlDevice plain({.dataDirOverride = data, .applicationVersion = "1.2.3"}, &host);
    EXPECT_EQ(plain.ScreenWidth(), 320);
    EXPECT_EQ(plain.ScreenHeight(), 180);
    EXPECT_EQ(plain.SafeArea(), (RectF{0, 0, 320, 180}));
    EXPECT_EQ(plain.ScreenDpi(), 0.0f) << "headless runs know no density";
    EXPECT_EQ(plain.ApplicationVersion(), "1.2.3");
    EXPECT_EQ(plain.PersistentDataPath(), data);
    EXPECT_TRUE(std::filesystem::is_directory(data));

    plain.OpenURL("https://example.org/privacy");
    EXPECT_EQ(plain.LastOpenedUrl(), "https://example.org/privacy");
    EXPECT_TRUE(log::HistoryContains("Open URL: https://example.org/privacy"));

    EXPECT_FALSE(plain.QuitRequested());
    // Quit only raises a flag that can be read back; the test process runs on and goes on using
    // the device.
    plain.Quit();
    EXPECT_TRUE(plain.QuitRequested());
    plain.SetScreenNeverSleep(true);
    EXPECT_TRUE(plain.ScreenNeverSleep());

    // Both overrides win over what the same host gave the plain device: a safe area of the whole
    // window and a density of 0.
    SdlDevice pinned({.safeAreaOverride = RectF{40, 0, 240, 170}, .dpiOverride = 320.0f}, &host);
    EXPECT_EQ(pinned.SafeArea(), (RectF{40, 0, 240, 170}));
    EXPECT_EQ(pinned.ScreenDpi(), 320.0f);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sc
