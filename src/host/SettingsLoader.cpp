// SPDX-License-Identifier: Apache-2.0
#include "host/SettingsLoader.h"

#include <toml++/toml.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "host/StandardPaths.h"

#ifndef SC_APP_VERSION
// Builds the Settings the app starts with from the command line, an optional TOML file and
// defaults worked out from the environment. kKeys drives both sources: Parse makes a flag from
// each entry, and LoadFile looks names up in the same table. File values are first turned into
// command-line text, so Apply checks both by the same rules. Flags are parsed first because
// --config may name the file, then the file is applied, then the flags over it, and last the empty
// folders and addresses are filled in. A bad value throws SettingsError, so no half-filled
// Settings is returned.
#define SC_APP_VERSION "0"
#endif

namespace sc {
namespace {

namespace fs = std::filesystem;

// The error text in Apply spells this number out, so the two have to change together.
constexpr int kMaxWindowSide = 16384;
// The message in Apply and the help of --lang list these names again as text.
constexpr std::array<const char*, 3> kLanguages = {"en", "ko", "id"};
constexpr std::array<const char*, 7> kLogLevels = {"trace", "debug",    "info", "warn",
                                                   "error", "critical", "off"};

// How a setting's text is checked and stored.
enum class Kind {
    // Stored unchecked, even when empty; Parse later treats an empty bucket, remote_config or
    // data_dir as not given.
    Text,
    // Stored like Text, but an empty value is refused.
    Path,
    Language,
    LogLevel,
    Window,
    SafeArea,
    FixedStep,
    Seed,
    // The text is "on" or "off"; a TOML boolean is turned into one of them first.
    Switch,
    ClipSize,
    Stall
};

// One setting that both the command line and the settings file can set.
struct Key {
    // Compared exactly, case included, with the names at the top level of the settings file.
    const char* fileKey;
    const char* flag;
    const char* typeName;
    const char* help;
    Kind kind;
    // Apply dereferences this without a null check, so an entry of one of these kinds has to set
    // it. The other kinds leave it null and write to fixed fields of Settings.
    std::string Settings::*text;       // for Text, Path, Language and LogLevel
    bool Settings::*toggle = nullptr;  // for Switch
};

// The array size has to match the list: with fewer entries the rest would have null names, which
// the loops in Parse and LoadFile would still visit. The position of an entry also links it to its
// slot in the values and options arrays of Parse.
const std::array<Key, 21> kKeys = {{
    {"content_dir", "--content", "DIR",
     "Folder of the shipped content (default: the first of $XDG_DATA_DIRS/soundcards, "
     "../share/soundcards beside the program, the build's content beside it)",
     Kind::Path, &Settings::contentDir},
    {"data_dir", "--data-dir", "DIR",
     "Folder for the preferences and the downloaded clips (default: preferences in "
     "$XDG_DATA_HOME/soundcards, clips in its clips folder)",
     Kind::Text, &Settings::dataDir},
    {"bucket", "--bucket", "URL", "Cloud bucket address (default: file://<content>/bucket)",
     Kind::Text, &Settings::bucket},
    {"remote_config", "--remote-config", "URL",
     "Remote configuration address (default: file://<content>/RemoteConfig.json)", Kind::Text,
     &Settings::remoteConfig},
    {"app_version", "--app-version", "VERSION",
     "Version the app reports as its own (default: the build's)", Kind::Text,
     &Settings::appVersion},
    {"lang", "--lang", "LANG", "Interface language: en, ko or id (default: the device language)",
     Kind::Language, &Settings::lang},
    {"privacy_link", "--privacy-link", "URL", "Privacy policy page", Kind::Text,
     &Settings::privacyLink},
    {"toy_shop_link_korean", "--toy-shop-link-korean", "URL", "Toy shop page for Korean",
     Kind::Text, &Settings::toyShopLinkKorean},
    {"toy_shop_link_other", "--toy-shop-link-other", "URL", "Toy shop page for other languages",
     Kind::Text, &Settings::toyShopLinkOther},
    {"developer_link", "--developer-link", "URL", "Developer page", Kind::Text,
     &Settings::developerLink},
    {"parental_gate", "--parental-gate", "on|off",
     "The grown-ups' gate (press and hold) in front of the links out of the app and the "
     "download of every clip (default: on; off for a classroom)",
     Kind::Switch, nullptr, &Settings::parentalGate},
    {"script", "--script", "FILE", "Automation script to run (with --headless)", Kind::Text,
     &Settings::script},
    {"window", "--window", "WxH",
     "Window size WxH (default: the size last used, else the largest 16:9 window that fits the "
     "screen; headless: 1920x1080)",
     Kind::Window, nullptr},
    {"mic_wav", "--mic-wav", "FILE", "WAV file used as the microphone", Kind::Text,
     &Settings::micWav},
    {"safe_area", "--safe-area", "X,Y,W,H",
     "Safe area X,Y,W,H in pixels from the lower-left corner", Kind::SafeArea, nullptr},
    {"fixed_step", "--fixed-step", "SECONDS", "Fixed step in seconds (default: 0.02)",
     Kind::FixedStep, nullptr},
    {"seed", "--seed", "N",
     "Seed every random source (stars, scores, shakes, particles) with N, 0 to 4294967295, so "
     "that runs repeat exactly (default: the stars and the scores differ each launch)",
     Kind::Seed, nullptr},
    {"scene", "--scene", "NAME", "Scene to start with: Splash (default), MainScene or Demo",
     Kind::Text, &Settings::scene},
    {"log_level", "--log-level", "LEVEL",
     "trace, debug, info, warn, error, critical or off (default: info)", Kind::LogLevel,
     &Settings::logLevel},
    {"max_clip_mb", "--max-clip-mb", "MB",
     "Largest clip a download may store, in MiB; a larger one is refused (default: 256)",
     Kind::ClipSize, nullptr},
    {"download_stall_seconds", "--download-stall-seconds", "SECONDS",
     "A download that gets less than 1 KiB a second for this long is stopped (default: 20)",
     Kind::Stall, nullptr},
}};
// 1 << 20 is 1048576 MiB, which is 1 TiB.
constexpr int kMaxClipMb = 1 << 20;
constexpr int kMaxStallSeconds = 3600;
// These two are plain booleans with flags that need no value, so they stay out of kKeys and are
// handled by name in LoadFile and Parse.
constexpr const char* kHeadlessFileKey = "headless";
constexpr const char* kFullscreenFileKey = "fullscreen";

// Reads the whole text as one number or gives nullopt. from_chars ignores the locale, skips no
// leading blanks and accepts no plus sign. "12px" stops at the p, so ptr differs from end and it
// fails; a number too large for the type fails through ec.
template <class Number>
std::optional<Number> ToNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Keeps empty parts, so the result has one part more than there are separators: "1,,2" gives "1",
// "" and "2", and an empty text gives one empty part. The parts are views into `text`, which has
// to outlive them.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        // For the last part `at` is npos; the huge count is cut by substr to what is left of the
        // text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

template <size_t N>
bool OneOf(const std::string& value, const std::array<const char*, N>& allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

// Checks `value` for `key` and stores it; `where` names the flag or the file and key.
void Apply(Settings& settings, const Key& key, const std::string& value, const std::string& where) {
    // This has to throw: the cases below dereference their optionals right after a failed check
    // would have called it. In each case the checks come before the first write, so a refused
    // value leaves the settings as they were.
    auto fail = [&](const std::string& problem) {
        throw SettingsError(where + ": " + problem + ", got \"" + value + "\"");
    };
    switch (key.kind) {
        case Kind::Text:
            settings.*key.text = value;
            return;
        case Kind::Path:
            if (value.empty()) fail("expected a folder");
            settings.*key.text = value;
            return;
        case Kind::Language:
            // "" in a settings file keeps the device language.
            if (!value.empty() && !OneOf(value, kLanguages)) fail("expected en, ko or id");
            settings.*key.text = value;
            return;
        case Kind::LogLevel:
            if (!OneOf(value, kLogLevels))
                fail("expected trace, debug, info, warn, error, critical or off");
            settings.*key.text = value;
            return;
        case Kind::Window: {
            auto parts = SplitOn(value, 'x');
            // The separator is a lower-case x: "1280X720" is one part and "1280x720x2" is three,
            // so both are refused here, before parts[1] is read.
            if (parts.size() != 2) fail("expected WxH such as 1280x720");
            auto width = ToNumber<int>(parts[0]);
            auto height = ToNumber<int>(parts[1]);
            if (!width || !height || *width <= 0 || *height <= 0 || *width > kMaxWindowSide ||
                *height > kMaxWindowSide)
                fail("expected WxH with sides from 1 to 16384");
            settings.windowWidth = *width;
            settings.windowHeight = *height;
            // Parse starts with this set to true; an explicit size in the file or in a flag clears
            // it.
            settings.windowFromDisplay = false;
            return;
        }
        case Kind::SafeArea: {
            auto parts = SplitOn(value, ',');
            std::array<int, 4> numbers{};
            bool ok = parts.size() == 4;
            // Stops at the first part that is missing, malformed or negative, with `ok` false. The
            // count is tested first, so parts[i] stays in range.
            for (size_t i = 0; ok && i < 4; ++i) {
                auto number = ToNumber<int>(parts[i]);
                ok = number.has_value() && *number >= 0;
                if (ok) numbers[i] = *number;
            }
            // "0,40,1920,1000" passes, while "0,40,0,1000" fails because a width of 0 would leave
            // no area.
            if (!ok || numbers[2] == 0 || numbers[3] == 0)
                fail("expected X,Y,W,H with X,Y >= 0 and W,H > 0");
            settings.safeArea = RectI{numbers[0], numbers[1], numbers[2], numbers[3]};
            return;
        }
        case Kind::ClipSize:
        case Kind::Stall: {
            // Both kinds are whole numbers from 1 up and differ in their upper limit and in the
            // field they fill.
            const bool clip = key.kind == Kind::ClipSize;
            const int most = clip ? kMaxClipMb : kMaxStallSeconds;
            auto number = ToNumber<int>(value);
            if (!number || *number < 1 || *number > most)
                fail("expected a whole number from 1 to " + std::to_string(most));
            (clip ? settings.maxClipMb : settings.downloadStallSeconds) = *number;
            return;
        }
        case Kind::Switch:
            if (value != "on" && value != "off") fail("expected on or off");
            settings.*key.toggle = value == "on";
            return;
        case Kind::FixedStep: {
            auto step = ToNumber<double>(value);
            // from_chars also reads "inf" and "nan", so finiteness is tested besides the range:
            // 0.02 and 1 pass, 0 and 1.5 do not.
            if (!step || !std::isfinite(*step) || *step <= 0.0 || *step > 1.0)
                fail("expected seconds greater than 0 and at most 1");
            settings.fixedStep = *step;
            return;
        }
        case Kind::Seed: {
            // Reading straight into 32 unsigned bits does the range check: "-1" and "4294967296"
            // both fail to parse.
            auto seed = ToNumber<uint32_t>(value);
            if (!seed) fail("expected a whole number from 0 to 4294967295");
            settings.seed = *seed;
            return;
        }
    }
}

// Writes the shortest text that reads back as the same double, so the trip through text in Apply
// loses nothing: 0.02 becomes "0.02" and 1.0 becomes "1". The buffer has ample room for that form.
std::string FormatNumber(double value) {
    std::array<char, 64> buffer{};
    auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), ptr) : std::string();
}

// The text form of a file value, as it would be written on the command line; nullopt when the
// value has the wrong TOML type. Window and safe area may also be arrays of integers.
std::optional<std::string> FileValueText(const Key& key, const toml::node& node) {
    // A string is accepted for every kind in kKeys, numbers and switches included, so seed = "7"
    // works like seed = 7. Whether the text makes sense is left to Apply.
    if (auto text = node.value_exact<std::string>()) return *text;
    if (key.kind == Kind::Switch) {
        if (auto flag = node.value_exact<bool>()) return *flag ? "on" : "off";
        return std::nullopt;
    }
    if (key.kind == Kind::FixedStep) {
        // Integers are let through as well, so fixed_step = 1 need not be written as 1.0.
        if (node.is_floating_point() || node.is_integer())
            return FormatNumber(*node.value<double>());
        return std::nullopt;
    }
    if (key.kind == Kind::Seed || key.kind == Kind::ClipSize || key.kind == Kind::Stall) {
        // value_exact does no conversion, so 7.0 is refused as the wrong type. A negative number
        // does pass here and is refused by the range check in Apply.
        if (auto number = node.value_exact<int64_t>()) return std::to_string(*number);
        return std::nullopt;
    }
    if (key.kind == Kind::Window || key.kind == Kind::SafeArea) {
        const toml::array* array = node.as_array();
        if (array == nullptr) return std::nullopt;
        std::string text;
        // Joins the integers with the separator that Apply splits on: [1280, 720] becomes
        // "1280x720". The number of elements is not checked here; a wrong count fails in Apply, as
        // does the empty text from an empty array.
        for (const toml::node& element : *array) {
            auto number = element.value_exact<int64_t>();
            if (!number) return std::nullopt;
            if (!text.empty()) text += key.kind == Kind::Window ? "x" : ",";
            text += std::to_string(*number);
        }
        return text;
    }
    return std::nullopt;
}

// Completes the "expected ..." message when FileValueText finds the wrong TOML type. A kind that
// gains another accepted type there needs its wording changed here too.
const char* ExpectedType(const Key& key) {
    switch (key.kind) {
        case Kind::FixedStep:
            return "a number";
        case Kind::Seed:
        case Kind::ClipSize:
        case Kind::Stall:
            return "a whole number";
        case Kind::Window:
            return "a string \"WxH\" or an array [W, H]";
        case Kind::SafeArea:
            return "a string \"X,Y,W,H\" or an array [X, Y, W, H]";
        case Kind::Switch:
            return "true or false";
        default:
            return "a string";
    }
}

// Applies a settings file on top of `settings`. The path has to name a regular file, so a missing
// one given with --config is an error, not something to skip. It throws at the first problem, when
// earlier keys may already be stored; the exception leaves Parse as well, so the caller does not
// get that partial result.
void LoadFile(Settings& settings, const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw SettingsError("settings file " + path + ": not found or not a file");
    toml::table table;
    try {
        table = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw SettingsError("settings file " + path + ": line " +
                            std::to_string(e.source().begin.line) + ": " +
                            std::string(e.description()));
    }
    // toml++ keeps a table sorted by key, so with two bad settings the one reported is the first
    // by name, which need not be the first in the file.
    for (auto&& [name, node] : table) {
        const std::string where = "settings file " + path + ": line " +
                                  std::to_string(node.source().begin.line) + ": " +
                                  std::string(name.str());
        // Only true and false will do here; the "on" and "off" strings that a Switch entry accepts
        // are refused.
        if (name.str() == kHeadlessFileKey || name.str() == kFullscreenFileKey) {
            auto flag = node.value_exact<bool>();
            if (!flag) throw SettingsError(where + ": expected true or false");
            if (name.str() == kHeadlessFileKey) {
                settings.headless = *flag;
            } else {
                settings.fullscreen = *flag;
            }
            continue;
        }
        const std::string_view keyName = name.str();  // a lambda cannot capture the binding
        auto key = std::find_if(kKeys.begin(), kKeys.end(),
                                [&](const Key& k) { return keyName == k.fileKey; });
        // Unknown names are errors, so a misspelt key is reported instead of silently having no
        // effect. A section header such as [audio] ends here too, since it appears as a key of the
        // top table.
        if (key == kKeys.end()) throw SettingsError(where + ": unknown setting");
        auto text = FileValueText(*key, node);
        if (!text) throw SettingsError(where + ": expected " + ExpectedType(*key));
        Apply(settings, *key, *text, where);
    }
}

// file:// address of `name` inside the content folder: the demo bucket, the demo configuration.
std::string ContentAddress(const std::string& contentDir, const char* name) {
    std::error_code error;
    fs::path folder = fs::absolute(contentDir, error);
    // Without a current directory to resolve against, the folder is used as it was given.
    if (error) folder = contentDir;
    return "file://" + (folder.lexically_normal() / name).generic_string();
}

}  // namespace

// Drops argv[0], the program's name, which Parse does not expect among its arguments.
Settings SettingsLoader::Load(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Parse(std::move(args));
}

// Uses the environment of the running process; the other overload takes one from the caller, so
// its results can be made independent of the machine's variables.
Settings SettingsLoader::Parse(std::vector<std::string> args) {
    return Parse(std::move(args), PathEnvironment::Process());
}

// The command line is read into local variables first and moved into Settings only after the
// settings file, which is how flags win over the file. `args` excludes the program's name and is
// in its usual order.
Settings SettingsLoader::Parse(std::vector<std::string> args, const PathEnvironment& env) {
    CLI::App app{"Sound Cards: picture sound cards for children.", "soundcards"};
    app.set_version_flag("--version", std::string("soundcards ") + SC_APP_VERSION,
                         "Print the version and exit");
    std::string configFile;
    bool headless = false;
    // CLI11 keeps references to these strings and writes to them in parse, so they have to stay in
    // place until then. values[i] and options[i] belong to kKeys[i].
    std::array<std::string, kKeys.size()> values;
    std::array<CLI::Option*, kKeys.size()> options{};
    CLI::Option* configOption =
        app.add_option("--config", configFile,
                       "TOML settings file (default: $XDG_CONFIG_HOME/soundcards/settings.toml "
                       "when there is one); flags override its values")
            ->type_name("FILE");
    for (size_t i = 0; i < kKeys.size(); ++i)
        options[i] =
            app.add_option(kKeys[i].flag, values[i], kKeys[i].help)->type_name(kKeys[i].typeName);
    CLI::Option* headlessOption = app.add_flag(
        "--headless", headless, "Run without a display, null audio and the virtual clock");
    bool fullscreen = false;
    CLI::Option* fullscreenOption =
        app.add_flag("--fullscreen", fullscreen,
                     "Start full screen (F11 switches; default: as the window was last left)");
    bool stats = false;
    app.add_flag("--stats", stats,
                 "Log each second the frames run, drawn and skipped, and the CPU time used");

    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    try {
        // The help and version exceptions derive from ParseError, so they have to be caught before
        // it or they would be reported as errors. Both are thrown before the settings file is
        // opened, so --help works even when that file is broken.
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        throw SettingsHelp(app.help());
    } catch (const CLI::CallForVersion& version) {
        throw SettingsHelp(version.what());
    } catch (const CLI::ParseError& e) {
        throw SettingsError(std::string("command line: ") + e.what());
    }

    Settings settings;
    // Emptied so that an empty contentDir after the file and flags means that neither gave one;
    // Apply refuses an empty content folder, so the test is reliable.
    settings.contentDir.clear();
    // Has to come before the file and the flags are applied, because a window size in either sets
    // it to false.
    settings.windowFromDisplay = true;
    if (configOption->count() > 0) {
        settings.configFile = configFile;
    } else {
        // The default file is optional: it is used if it exists, whereas a file named with
        // --config has to be there.
        const std::string userFile = StandardPaths::UserSettingsFile(env);
        std::error_code error;
        if (!userFile.empty() && fs::is_regular_file(userFile, error))
            settings.configFile = userFile;
    }
    if (!settings.configFile.empty()) {
        LoadFile(settings, settings.configFile);
        // Only the file can have filled contentDir by now; a --content flag replaces this reason
        // further down.
        if (!settings.contentDir.empty())
            settings.contentReason = "content_dir in " + settings.configFile;
    }
    // The count tells a flag that was given from one left out, so values from the file survive
    // unless overridden. An empty value given on purpose still reaches Apply.
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (options[i]->count() > 0) Apply(settings, kKeys[i], values[i], kKeys[i].flag);
    // The parsed value is copied rather than plain true, since CLI11 also accepts
    // --headless=false, which can undo a true in the file.
    if (headlessOption->count() > 0) settings.headless = headless;
    if (fullscreenOption->count() > 0) settings.fullscreen = fullscreen;
    // Finds the entry by its member pointer, so it does not depend on where content_dir stands in
    // the table. The entry has to exist, as the result is used as an index without a check.
    const auto contentKey = std::find_if(
        kKeys.begin(), kKeys.end(), [](const Key& k) { return k.text == &Settings::contentDir; });
    if (options[contentKey - kKeys.begin()]->count() > 0)
        settings.contentReason = "given with --content";
    // The search runs only when no folder was named; one that was named is taken as it is, without
    // a look at the standard places.
    if (settings.contentDir.empty()) {
        if (auto found = StandardPaths::FindContent(env)) {
            settings.contentDir = found->folder;
            settings.contentReason = found->reason;
        } else {
            std::string tried;
            // Listing every place searched tells the user where a content folder would have been
            // found.
            for (const ChosenFolder& place : StandardPaths::ContentCandidates(env))
                tried += "\n  " + place.folder;
            throw SettingsError("no content folder found; give one with --content DIR. Looked in:" +
                                tried);
        }
    }
    // Set from the flag alone: there is no file key for it, so "stats" in a settings file is an
    // unknown setting.
    settings.stats = stats;
    // These defaults lie inside the content folder, so they can be worked out only once it is
    // settled. An empty string in the file or in a flag also ends up with the default.
    if (settings.bucket.empty()) settings.bucket = ContentAddress(settings.contentDir, "bucket");
    if (settings.remoteConfig.empty())
        settings.remoteConfig = ContentAddress(settings.contentDir, "RemoteConfig.json");
    // Downloads name their destination by a file URI, which needs an absolute folder.
    if (!settings.dataDir.empty()) {
        std::error_code error;
        // lexically_normal tidies the path as text, without following links: with /home/me
        // current, "data/./cards" becomes "/home/me/data/cards". If absolute fails, the folder
        // stays as given.
        const fs::path folder = fs::absolute(settings.dataDir, error);
        if (!error) settings.dataDir = folder.lexically_normal().string();
        // A folder chosen by the user holds both preferences and clips, and oldDataDir is not set
        // in this branch.
        settings.prefsDir = settings.dataDir;
    } else if (!StandardPaths::UserDataFolder(env).empty()) {
        // With no folder chosen, preferences and clips get separate standard places, and this is
        // the one branch that sets oldDataDir. If the environment gives no user data folder
        // either, dataDir stays empty.
        settings.prefsDir = StandardPaths::UserDataFolder(env);
        settings.dataDir = StandardPaths::UserClipsFolder(env);
        settings.oldDataDir = StandardPaths::OldDataFolder(env);
    }
    return settings;
}

}  // namespace sc
