// SPDX-License-Identifier: Apache-2.0
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/SettingsLoader.h"
#include "host/StandardPaths.h"
#include "support/TempDir.h"

namespace sc {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

using TempFolder = ::sc::test::TempDir;

// An environment of only the given variables, for the program at `executable`.
PathEnvironment Environment(std::map<std::string, std::string> variables, std::string executable) {
    PathEnvironment env;
    // The map is captured by copy, so the returned environment stays usable after this function's
    // parameters are gone. It answers from the map alone, so what is set on the machine running
    // the tests is not seen through it.
    env.variable = [variables](const std::string& name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        // An absent name gives nullopt rather than "", so the loader can tell an unset variable
        // from one set to an empty text.
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
    env.executable = std::move(executable);
    return env;
}

// The program as if it sat beside the generated content, as the built one does.
const std::string kProgramBesideContent =
    (fs::path(SC_TEST_CONTENT_DIR).parent_path() / "soundcards").string();

// The environment of a user with no settings file and nothing installed, running the built
// program: its content is the build's.
Settings Parse(std::vector<std::string> args) {
    // Both variables point below /nonexistent, so the content search finds nothing in the data
    // dirs and goes on to the folder beside the program. SettingsError and SettingsHelp pass
    // through to the calling test.
    return SettingsLoader::Parse(
        std::move(args),
        Environment({{"HOME", "/nonexistent/home"}, {"XDG_DATA_DIRS", "/nonexistent/share"}},
                    kProgramBesideContent));
}

TEST(SettingsLoader, DefaultsWithoutArguments) {
    const Settings settings = Parse({});
    // A content folder found by the search comes back in normal form. One given with --content
    // keeps the form it was typed in, as the "/srv/pack/" case further down shows.
    EXPECT_EQ(settings.contentDir, fs::path(SC_TEST_CONTENT_DIR).lexically_normal().string());
    EXPECT_EQ(settings.contentReason, "the build's own content beside the program");
    // The expected URLs start from an absolute path because SC_TEST_CONTENT_DIR may be relative to
    // the working directory, while a file URL needs the full path.
    const fs::path content = fs::absolute(SC_TEST_CONTENT_DIR).lexically_normal();
    EXPECT_EQ(settings.bucket, "file://" + (content / "bucket").generic_string());
    EXPECT_EQ(settings.remoteConfig, "file://" + (content / "RemoteConfig.json").generic_string());
    EXPECT_EQ(settings.appVersion, "");
    // By default the store and the clips have separate places: the clips go in a folder inside the
    // one for the preferences. The old folder is looked for under the same base, ~/.local/share.
    EXPECT_EQ(settings.prefsDir, "/nonexistent/home/.local/share/soundcards");
    EXPECT_EQ(settings.dataDir, "/nonexistent/home/.local/share/soundcards/clips");
    EXPECT_EQ(settings.oldDataDir, "/nonexistent/home/.local/share/SoundCards/SoundCards");
    EXPECT_EQ(settings.lang, "");
    EXPECT_FALSE(settings.headless);
    EXPECT_EQ(settings.windowWidth, 1920);
    EXPECT_EQ(settings.windowHeight, 1080);
    // The width and height above hold numbers even when nobody chose a size. This flag is what
    // tells such a default from a size asked for with --window.
    EXPECT_TRUE(settings.windowFromDisplay) << "a window fits the display unless --window says";
    // This is an optional with three states: on, off, and not said. Only the last leaves the
    // choice to the remembered window state, so the default must be empty and not false.
    EXPECT_FALSE(settings.fullscreen.has_value()) << "full screen as the window was last left";
    EXPECT_FALSE(settings.safeArea.has_value());
    EXPECT_DOUBLE_EQ(settings.fixedStep, 0.02);
    EXPECT_EQ(settings.maxClipMb, 256);
    EXPECT_EQ(settings.downloadStallSeconds, 20);
    EXPECT_EQ(settings.logLevel, "info");
    EXPECT_EQ(settings.configFile, "");
    // Only the scheme is checked, so a default link can change without an edit here.
    for (const std::string& link : {settings.privacyLink, settings.toyShopLinkKorean,
                                    settings.toyShopLinkOther, settings.developerLink})
        EXPECT_THAT(link, ::testing::StartsWith("https://"));
}

// Each row is parsed on its own into a fresh Settings, and its check looks only at the fields that
// matter to that row. Rows with no arguments pin the value a field has when its flag is absent.
TEST(SettingsLoader, FlagsSetTheirFields) {
    struct Case {
        std::vector<std::string> args;
        std::function<void(const Settings&)> check;
    };
    // A value may follow its flag as the next argument or after an equals sign. The two --lang
    // rows and the two --parental-gate rows cover both forms.
    const std::vector<Case> cases = {
        {{"--lang", "ko"}, [](const Settings& s) { EXPECT_EQ(s.lang, "ko"); }},
        {{"--lang=id"}, [](const Settings& s) { EXPECT_EQ(s.lang, "id"); }},
        {{"--window", "1280x720"},
         [](const Settings& s) {
             EXPECT_EQ(s.windowWidth, 1280);
             EXPECT_EQ(s.windowHeight, 720);
             // Giving a size must also clear this flag, or the size could not be told from the
             // default one.
             EXPECT_FALSE(s.windowFromDisplay);
         }},
        {{"--fullscreen"}, [](const Settings& s) { EXPECT_EQ(s.fullscreen, true); }},
        {{"--safe-area", "0,40,1920,1000"},
         [](const Settings& s) {
             // The four numbers go into RectI in the order they are typed.
             EXPECT_EQ(s.safeArea, (RectI{0, 40, 1920, 1000}));
         }},
        {{"--fixed-step", "0.01"}, [](const Settings& s) { EXPECT_DOUBLE_EQ(s.fixedStep, 0.01); }},
        {{"--seed", "4294967295"}, [](const Settings& s) { EXPECT_EQ(s.seed, 4294967295u); }},
        {{}, [](const Settings& s) { EXPECT_FALSE(s.seed.has_value()); }},
        {{"--max-clip-mb", "40", "--download-stall-seconds", "3"},
         [](const Settings& s) {
             EXPECT_EQ(s.maxClipMb, 40);
             EXPECT_EQ(s.downloadStallSeconds, 3);
         }},
        {{"--headless", "--script", "e2e/play.txt"},
         [](const Settings& s) {
             EXPECT_TRUE(s.headless);
             EXPECT_EQ(s.script, "e2e/play.txt");
             // Running headless with a script does not turn the statistics on; they have a flag of
             // their own.
             EXPECT_FALSE(s.stats);
         }},
        {{"--stats"}, [](const Settings& s) { EXPECT_TRUE(s.stats); }},
        {{}, [](const Settings& s) { EXPECT_TRUE(s.parentalGate) << "on unless turned off"; }},
        {{"--parental-gate", "off"}, [](const Settings& s) { EXPECT_FALSE(s.parentalGate); }},
        {{"--parental-gate=on"}, [](const Settings& s) { EXPECT_TRUE(s.parentalGate); }},
        {{"--content", "/srv/pack/"},
         [](const Settings& s) {
             EXPECT_EQ(s.contentDir, "/srv/pack/");
             EXPECT_EQ(s.bucket, "file:///srv/pack/bucket");
             EXPECT_EQ(s.remoteConfig, "file:///srv/pack/RemoteConfig.json");
         }},
        {{"--app-version", "1.0.5"}, [](const Settings& s) { EXPECT_EQ(s.appVersion, "1.0.5"); }},
        {{"--content", "/srv/pack", "--bucket", "http://127.0.0.1:8080/b"},
         [](const Settings& s) { EXPECT_EQ(s.bucket, "http://127.0.0.1:8080/b"); }},
        {{"--data-dir", "/tmp/d", "--remote-config", "http://127.0.0.1/rc.json", "--mic-wav",
          "voice.wav", "--log-level", "debug"},
         [](const Settings& s) {
             EXPECT_EQ(s.dataDir, "/tmp/d");
             EXPECT_EQ(s.remoteConfig, "http://127.0.0.1/rc.json");
             // A relative file name stays as typed here, unlike a relative --data-dir, which is
             // made absolute.
             EXPECT_EQ(s.micWav, "voice.wav");
             EXPECT_EQ(s.logLevel, "debug");
         }},
        {{"--privacy-link", "https://a/p", "--toy-shop-link-korean", "https://a/k",
          "--toy-shop-link-other", "https://a/o", "--developer-link", "https://a/d"},
         [](const Settings& s) {
             EXPECT_EQ(s.privacyLink, "https://a/p");
             EXPECT_EQ(s.toyShopLinkKorean, "https://a/k");
             EXPECT_EQ(s.toyShopLinkOther, "https://a/o");
             EXPECT_EQ(s.developerLink, "https://a/d");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // An exception thrown by Parse is not caught here, so it ends the test and the rows after
        // it do not run.
        c.check(Parse(c.args));
    }
}

TEST(SettingsLoader, BadValuesGiveAClearError) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Many rows sit just outside what is allowed. The seed 4294967296 is one more than the largest
    // 32-bit value, which the test above accepts, and a safe area with a third number of 0 is
    // refused like one with -3. "12x34x5" and "7.5" begin with a good number, so a value must be
    // read to its end before it counts. The last row is a flag whose value is missing.
    const std::vector<Case> cases = {
        {{"--lang", "fr"}, "--lang"},
        {{"--window", "1280"}, "--window"},
        {{"--window", "0x720"}, "--window"},
        {{"--window", "12x34x5"}, "--window"},
        {{"--window", "widex720"}, "--window"},
        {{"--window", "99999x720"}, "--window"},
        {{"--safe-area", "1,2,3"}, "--safe-area"},
        {{"--safe-area", "1,2,-3,4"}, "--safe-area"},
        {{"--safe-area", "1,2,0,4"}, "--safe-area"},
        {{"--fixed-step", "0"}, "--fixed-step"},
        {{"--fixed-step", "fast"}, "--fixed-step"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "7.5"}, "--seed"},
        {{"--max-clip-mb", "0"}, "--max-clip-mb"},
        {{"--max-clip-mb", "2.5"}, "--max-clip-mb"},
        {{"--download-stall-seconds", "-1"}, "--download-stall-seconds"},
        {{"--download-stall-seconds", "99999"}, "--download-stall-seconds"},
        {{"--log-level", "loud"}, "--log-level"},
        {{"--parental-gate", "no"}, "--parental-gate"},
        {{"--content", ""}, "--content"},
        {{"--config", "/nonexistent/settings.toml"}, "/nonexistent/settings.toml"},
        {{"--bogus"}, "--bogus"},
        {{"--window"}, "--window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            Parse(c.args);
            // Reached only when Parse returned normally. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            // Only the flag, or for --config the path, has to appear in the message; the rest of
            // the wording is free to change.
            EXPECT_THAT(e.what(), HasSubstr(c.mentions));
        }
    }
}

TEST(SettingsLoader, FlagsOverrideTheSettingsFile) {
    TempFolder temp;
    // The keys are the flag names with underscores, except content_dir for --content. Nearly every
    // value differs from its default, so a key that was read but not stored would show up below.
    // The window is an array here, while the safe area uses the same comma-separated text as its
    // flag.
    const std::string file = temp.Write("settings.toml", R"(
content_dir = "/opt/content"
data_dir = "/var/data"
bucket = "https://storage.example/b"
remote_config = "https://rc.example/doc.json"
lang = "ko"
privacy_link = "https://p.example"
toy_shop_link_korean = "https://k.example"
toy_shop_link_other = "https://o.example"
developer_link = "https://d.example"
headless = true
fullscreen = false
script = "demo.txt"
window = [800, 600]
mic_wav = "mic.wav"
safe_area = "10,20,780,560"
fixed_step = 0.05
seed = 12
log_level = "warn"
parental_gate = false
max_clip_mb = 64
download_stall_seconds = 5
)");
    // Only the language and the window are given twice. The file says "ko" and 800 by 600, the
    // flags say "id" and 640 by 480, and the flags must win without disturbing the other keys of
    // the file.
    const Settings s = Parse({"--config", file, "--lang", "id", "--window", "640x480"});
    EXPECT_EQ(s.configFile, file);
    EXPECT_EQ(s.lang, "id");
    EXPECT_EQ(s.windowWidth, 640);
    EXPECT_EQ(s.windowHeight, 480);
    EXPECT_EQ(s.contentDir, "/opt/content");
    EXPECT_EQ(s.dataDir, "/var/data");
    EXPECT_EQ(s.bucket, "https://storage.example/b");
    EXPECT_EQ(s.remoteConfig, "https://rc.example/doc.json");
    EXPECT_EQ(s.privacyLink, "https://p.example");
    EXPECT_EQ(s.toyShopLinkKorean, "https://k.example");
    EXPECT_EQ(s.toyShopLinkOther, "https://o.example");
    EXPECT_EQ(s.developerLink, "https://d.example");
    EXPECT_TRUE(s.headless);
    // An empty optional does not equal false, so this also proves that the file's "fullscreen =
    // false" was stored as a choice and not taken for an absent key.
    EXPECT_EQ(s.fullscreen, false);
    EXPECT_EQ(s.script, "demo.txt");
    EXPECT_EQ(s.micWav, "mic.wav");
    EXPECT_EQ(s.safeArea, (RectI{10, 20, 780, 560}));
    EXPECT_DOUBLE_EQ(s.fixedStep, 0.05);
    EXPECT_EQ(s.seed, 12u);
    EXPECT_EQ(s.logLevel, "warn");
    EXPECT_FALSE(s.parentalGate);
    // The flag has to work in both directions: here it turns the gate back on over a file that
    // turned it off.
    EXPECT_TRUE(Parse({"--config", file, "--parental-gate", "on"}).parentalGate);
    EXPECT_EQ(s.maxClipMb, 64);
    EXPECT_EQ(s.downloadStallSeconds, 5);
}

TEST(SettingsLoader, BadSettingsFilesNameTheFileAndTheKey) {
    struct Case {
        const char* text;
        std::string mentions;
    };
    // The rows go wrong at different stages. The first cannot be parsed at all, so the message can
    // give only the line: the bad window value stands on the second one. A misspelt key is refused
    // rather than ignored. Other rows have the wrong type, such as 1 for a yes-or-no key, and "fr"
    // has the right type but is not an accepted language.
    const std::vector<Case> cases = {
        {"lang = \"ko\"\nwindow = 1280x720\n", "line 2"},  // not TOML
        {"contnt_dir = \"/x\"\n", "contnt_dir"},
        {"content_dir = 5\n", "content_dir"},
        {"headless = \"yes\"\n", "headless"},
        {"fullscreen = 1\n", "fullscreen"},
        {"window = [800]\n", "window"},
        {"safe_area = [1, 2, 3, \"4\"]\n", "safe_area"},
        {"lang = \"fr\"\n", "lang"},
        {"fixed_step = -1\n", "fixed_step"},
        {"seed = -3\n", "seed"},
        {"parental_gate = 0\n", "parental_gate"},
        {"parental_gate = \"maybe\"\n", "parental_gate"},
        {"max_clip_mb = \"big\"\n", "max_clip_mb"},
        {"download_stall_seconds = 2.5\n", "download_stall_seconds"},
    };
    TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same file name is used in every round, so Write has to replace the text of the row
        // before.
        const std::string file = temp.Write("bad.toml", c.text);
        try {
            Parse({"--config", file});
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& e) {
            // A user may have more than one settings file, so the message must name the file as
            // well as the key or line.
            EXPECT_THAT(e.what(), AllOf(HasSubstr(file), HasSubstr(c.mentions)));
        }
    }
}

TEST(SettingsLoader, HelpListsEveryFlag) {
    try {
        // Help is delivered as an exception and not as a Settings value, so it ends parsing even
        // when the arguments before it were good.
        Parse({"--lang", "ko", "--help"});
        FAIL() << "no help";
    } catch (const SettingsHelp& help) {
        // The list is written by hand: a new flag is checked only once it is added here.
        for (const char* flag : {"--config",
                                 "--content",
                                 "--data-dir",
                                 "--bucket",
                                 "--remote-config",
                                 "--lang",
                                 "--privacy-link",
                                 "--toy-shop-link-korean",
                                 "--toy-shop-link-other",
                                 "--developer-link",
                                 "--headless",
                                 "--script",
                                 "--window",
                                 "--mic-wav",
                                 "--safe-area",
                                 "--fixed-step",
                                 "--seed",
                                 "--log-level",
                                 "--parental-gate",
                                 "--max-clip-mb",
                                 "--download-stall-seconds",
                                 "--stats",
                                 "--help",
                                 "--version"})
            EXPECT_THAT(help.Text(), HasSubstr(flag));
    }
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

TEST(SettingsLoader, RelativeDataFolderBecomesAbsolute) {
    const Settings s = Parse({"--data-dir", "some/data/../data"});
    // The path is joined to the working directory and its ".." is folded away. The folder does not
    // have to exist, so this is done on the text of the path.
    EXPECT_EQ(s.dataDir, (std::filesystem::current_path() / "some/data").string());
    // A folder given by hand holds the store and the clips together, with no clips folder inside
    // it.
    EXPECT_EQ(s.prefsDir, s.dataDir);
    // An empty old folder means there is none to move from: an explicit --data-dir must not pull
    // in data from the standard place.
    EXPECT_EQ(s.oldDataDir, "");
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// A machine laid out in a temporary folder: a home, two data dirs, an installed program with its
// content beside it and a build tree with its own; each case makes some of them hold content.
TEST(SettingsLoader, ContentIsFoundInTheStandardPlacesInOrder) {
    // The root is a temporary folder whose path is known only while the test runs, so "@" stands
    // for it in args and userSettings. The other paths are relative to the root.
    struct Case {
        std::string name;
        std::vector<std::string> withContent;  // folders (under the root) given a catalogue
        std::string program;                   // the program's path under the root
        std::vector<std::string> args;
        std::string userSettings;  // the user settings file's text; "" for none
        std::string expected;      // the chosen folder under the root
        std::string reason;
    };
    // Each row also offers content in a place that should lose, where there is one. In the third
    // row usr/share/soundcards would do for the program, but share2 comes before it. In the
    // fourth, build/content is not a candidate because the program runs from usr/bin. The folders
    // "mine" and "theirs" get no catalogue, so a folder named by flag or file is taken as it is.
    const std::vector<Case> cases = {
        {"flag first",
         {"share2/soundcards"},
         "usr/bin/soundcards",
         {"--content", "@/mine"},
         "content_dir = \"@/theirs\"\n",
         "mine",
         "given with --content"},
        {"then the user's settings file",
         {"share2/soundcards"},
         "usr/bin/soundcards",
         {},
         "content_dir = \"@/theirs\"\n",
         "theirs",
         "content_dir in"},
        {"then the first data dir that holds content",
         {"share2/soundcards", "usr/share/soundcards"},
         "usr/bin/soundcards",
         {},
         "",
         "share2/soundcards",
         "$XDG_DATA_DIRS"},
        {"then beside the program",
         {"usr/share/soundcards", "build/content"},
         "usr/bin/soundcards",
         {},
         "",
         "usr/share/soundcards",
         "../share/soundcards"},
        {"then the build's content",
         {"build/content"},
         "build/soundcards",
         {},
         "",
         "build/content",
         "the build's own content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each row keeps the folders of one row from being found in the next.
        TempFolder root("content-search");
        const auto under = [&](std::string text) {
            // Every pass searches from the start of the text again, so this relies on the root's
            // own path having no "@" in it.
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, root.Path().string());
            return text;
        };
        // A Catalogue.json is what makes a folder count as content in the search, and one with no
        // items is enough.
        for (const std::string& folder : c.withContent)
            root.Write(folder + "/Catalogue.json", "{\"m_Items\": []}");
        // Without XDG_CONFIG_HOME in the environment, the user's settings file is looked for under
        // ~/.config.
        if (!c.userSettings.empty())
            root.Write("home/.config/soundcards/settings.toml", under(c.userSettings));
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(under(a));
        // Two entries stand before share2: share1, which holds no content, and a relative one. The
        // search has to go on past both and not stop at the first entry.
        const Settings s = SettingsLoader::Parse(
            args, Environment({{"HOME", root / "home"},
                               {"XDG_DATA_DIRS", root / "share1" + ":relative:" + root / "share2"}},
                              root / c.program));
        EXPECT_EQ(s.contentDir, root / c.expected);
        // Part of the reason is enough, because the full text can hold a path under the temporary
        // root, as it does after "content_dir in".
        EXPECT_THAT(s.contentReason, HasSubstr(c.reason));
    }
}

TEST(SettingsLoader, NoContentAnywhereNamesThePlacesLookedIn) {
    TempFolder root("no-content");
    try {
        // There is no HOME here, so no user settings file can supply a folder, and the program
        // lies under the empty root, away from the build's content.
        SettingsLoader::Parse(
            {}, Environment({{"XDG_DATA_DIRS", root / "share"}}, root / "usr/bin/soundcards"));
        ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
        // The message has to offer the flag as a way out and list each place tried. For
        // usr/bin/soundcards those are the data dir, ../share/soundcards written out as
        // usr/share/soundcards, and the content folder beside the program.
        EXPECT_THAT(e.what(), AllOf(HasSubstr("--content"), HasSubstr(root / "share/soundcards"),
                                    HasSubstr(root / "usr/share/soundcards"),
                                    HasSubstr(root / "usr/bin/content")));
    }
}

TEST(SettingsLoader, TheUserSettingsFileIsReadUnlessAnotherIsGiven) {
    TempFolder root("user-settings");
    const std::string userFile =
        root.Write("config/soundcards/settings.toml", "lang = \"ko\"\nwindow = [800, 600]\n");
    const std::string other = root.Write("other.toml", "lang = \"id\"\n");
    // HOME is set too but holds no settings file, so the test passes only if XDG_CONFIG_HOME is
    // used in place of ~/.config.
    const PathEnvironment env = Environment(
        {{"HOME", root / "home"}, {"XDG_CONFIG_HOME", root / "config"}}, kProgramBesideContent);
    // Naming a content folder skips the search for one, which has no part in this test.
    Settings s = SettingsLoader::Parse({"--content", "/c"}, env);
    EXPECT_EQ(s.configFile, userFile);
    EXPECT_EQ(s.lang, "ko");
    EXPECT_EQ(s.windowWidth, 800);
    s = SettingsLoader::Parse({"--content", "/c", "--config", other}, env);
    EXPECT_EQ(s.configFile, other);
    EXPECT_EQ(s.lang, "id");
    // The file given with --config replaces the user's file and is not laid over it: the width is
    // the default again, not the 800 that the user's file sets.
    EXPECT_EQ(s.windowWidth, 1920);
}

TEST(SettingsLoader, DataFoldersFollowTheXdgVariables) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> args;
        std::string prefs, clips, old;
    };
    // The first row has a trailing slash that must not be doubled in the results. In the last row
    // nothing names a base folder, so all three paths stay empty, and parsing still succeeds.
    const std::vector<Case> cases = {
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/x/data/"}},
         {},
         "/x/data/soundcards",
         "/x/data/soundcards/clips",
         "/x/data/SoundCards/SoundCards"},
        // A relative value is no base directory and is ignored.
        {{{"HOME", "/h"}, {"XDG_DATA_HOME", "data"}},
         {},
         "/h/.local/share/soundcards",
         "/h/.local/share/soundcards/clips",
         "/h/.local/share/SoundCards/SoundCards"},
        {{{"HOME", "/h"}}, {"--data-dir", "/d"}, "/d", "/d", ""},
        // Without a home the platform's own folder is used.
        {{}, {}, "", "", ""},
    };
    for (const Case& c : cases) {
        // Several rows have no arguments, so the trace needs the variables as well to tell them
        // apart.
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " +
                     ::testing::PrintToString(c.variables));
        std::vector<std::string> args = c.args;
        // The rows do not name a content folder themselves; this one is added to each so that the
        // outcome depends on the data folders alone.
        args.insert(args.end(), {"--content", "/c"});
        const Settings s =
            SettingsLoader::Parse(args, Environment(c.variables, kProgramBesideContent));
        EXPECT_EQ(s.prefsDir, c.prefs);
        EXPECT_EQ(s.dataDir, c.clips);
        EXPECT_EQ(s.oldDataDir, c.old);
    }
}

// Messages that stop the app (and the one of a second copy) name folders with the home as "~".
TEST(SettingsLoader, MessagesShowTheHomeFolderAsTilde) {
    // HOME ends in a slash here, but the folder must also be recognised without it, as in
    // "/home/ann; only one".
    const auto env = Environment({{"HOME", "/home/ann/"}}, kProgramBesideContent);
    // A match counts only as a whole path. What follows must be a slash, the end or a character
    // such as ";" or ")", so "/home/anna" stays. What comes before must not be part of a longer
    // path, so "/srv/home/ann" stays. The third row has the home twice, and both are replaced.
    const std::pair<const char*, const char*> cases[] = {
        {"preferences /home/ann/.local/share/soundcards/preferences.db: disk I/O error",
         "preferences ~/.local/share/soundcards/preferences.db: disk I/O error"},
        {"the data folder /home/ann; only one", "the data folder ~; only one"},
        {"\"/home/ann/a\" and (/home/ann)", "\"~/a\" and (~)"},
        // Another user's folder, and a folder that only begins like the home.
        {"/home/anna/x and /srv/home/ann/y", "/home/anna/x and /srv/home/ann/y"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(StandardPaths::HomeAsTilde(text, env), shown);
    // With no HOME there is nothing to shorten, and the text must come back unchanged; an empty
    // home must not match at every slash.
    EXPECT_EQ(StandardPaths::HomeAsTilde("/x", Environment({}, kProgramBesideContent)), "/x");
}

TEST(SettingsLoader, VersionPrintsTheBuildsVersion) {
    try {
        // The version uses the same exception as --help, so a caller handles both in one place and
        // tells them apart only by the text.
        Parse({"--version"});
        FAIL() << "no version";
    } catch (const SettingsHelp& help) {
        // The whole text is compared, so it must not end in a line break.
        EXPECT_EQ(help.Text(), std::string("soundcards ") + SC_APP_VERSION);
    }
}

}  // namespace
}  // namespace sc
