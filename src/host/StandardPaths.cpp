// SPDX-License-Identifier: Apache-2.0
#include "host/StandardPaths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace sc {
namespace {

namespace fs = std::filesystem;

// An absolute folder from the variable, "" when it is unset, empty or relative.
std::string AbsoluteVariable(const PathEnvironment& env, const char* name) {
    // An empty std::function would throw when called, so an environment without a lookup counts as
    // having no variables set.
    if (!env.variable) return {};
    const std::optional<std::string> value = env.variable(name);
    if (!value || value->empty() || (*value)[0] != '/') return {};
    // Normalizing resolves dots and doubled slashes as text, without touching the disk:
    // "/home/ann/../bob" gives "/home/bob". A trailing slash survives, which is why callers pass
    // the result through Trimmed.
    return fs::path(*value).lexically_normal().string();
}

// An empty base gives an empty result, so a missing home folder carries through nested calls
// instead of turning into a path relative to the working directory. `relative` must not begin with
// a slash, because the path operator would then drop the base.
std::string Join(const std::string& base, std::string_view relative) {
    if (base.empty()) return {};
    return (fs::path(base) / relative).lexically_normal().string();
}

// The size check keeps the root folder "/" from becoming an empty string, which here means "no
// folder".
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

PathEnvironment PathEnvironment::Process() {
    PathEnvironment env;
    // The lookup reads the process environment at the time of the call, not when Process() runs.
    // The value is copied because a later change to the environment may invalidate getenv's
    // pointer.
    env.variable = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
    std::error_code error;
    // The error_code overload does not throw; on failure `executable` stays empty and the searches
    // beside the program are skipped.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) env.executable = self.string();
    return env;
}

namespace StandardPaths {

std::string ConfigHome(const PathEnvironment& env) {
    std::string home = AbsoluteVariable(env, "XDG_CONFIG_HOME");
    if (!home.empty()) return Trimmed(home);
    return Trimmed(Join(AbsoluteVariable(env, "HOME"), ".config"));
}

std::string DataHome(const PathEnvironment& env) {
    std::string home = AbsoluteVariable(env, "XDG_DATA_HOME");
    if (!home.empty()) return Trimmed(home);
    return Trimmed(Join(AbsoluteVariable(env, "HOME"), ".local/share"));
}

std::vector<std::string> DataDirs(const PathEnvironment& env) {
    std::vector<std::string> dirs;
    const std::optional<std::string> value =
        env.variable ? env.variable("XDG_DATA_DIRS") : std::nullopt;
    if (value) {
        size_t start = 0;
        // With "/a:/b" (size 5) the entries start at 0 and 3, and the next start, 6, ends the
        // loop. An empty value or a trailing colon yields an empty entry, which the check below
        // drops.
        while (start <= value->size()) {
            size_t end = value->find(':', start);
            if (end == std::string::npos) end = value->size();
            const std::string entry = value->substr(start, end - start);
            if (!entry.empty() && entry[0] == '/')
                dirs.push_back(Trimmed(fs::path(entry).lexically_normal().string()));
            start = end + 1;
        }
    }
    // Reached with an empty list also when the variable is set but holds no absolute entry.
    if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

std::string UserSettingsFile(const PathEnvironment& env) {
    return Join(ConfigHome(env), std::string(kAppFolder) + "/settings.toml");
}

std::string UserDataFolder(const PathEnvironment& env) {
    return Join(DataHome(env), kAppFolder);
}

std::string UserClipsFolder(const PathEnvironment& env) {
    return Join(UserDataFolder(env), "clips");
}

std::string OldDataFolder(const PathEnvironment& env) {
    return Join(DataHome(env), "SoundCards/SoundCards");
}

bool HoldsContent(const std::string& folder) {
    std::error_code error;
    // The error_code overload turns an unreadable or missing folder into false instead of an
    // exception.
    return !folder.empty() && fs::is_regular_file(fs::path(folder) / "Catalogue.json", error);
}

// Order is priority, since FindContent takes the first match. For the program /usr/bin/app the
// last two candidates are /usr/share/soundcards and /usr/bin/content. The folders are not checked
// for existence here.
std::vector<ChosenFolder> ContentCandidates(const PathEnvironment& env) {
    std::vector<ChosenFolder> candidates;
    for (const std::string& dir : DataDirs(env))
        candidates.push_back({Join(dir, kAppFolder), "found in $XDG_DATA_DIRS (" + dir + ")"});
    if (!env.executable.empty()) {
        const fs::path bin = fs::path(env.executable).parent_path();
        candidates.push_back({(bin.parent_path() / "share" / kAppFolder).lexically_normal(),
                              "installed beside the program (../share/soundcards)"});
        candidates.push_back(
            {(bin / "content").lexically_normal(), "the build's own content beside the program"});
    }
    return candidates;
}

std::optional<ChosenFolder> FindContent(const PathEnvironment& env) {
    for (ChosenFolder& candidate : ContentCandidates(env))
        if (HoldsContent(candidate.folder)) return candidate;
    return std::nullopt;
}

std::string FindIcon(const PathEnvironment& env, const std::string& appId, int size) {
    const std::string side = std::to_string(size);
    const fs::path theme =
        fs::path("icons/hicolor") / (side + "x" + side) / "apps" / (appId + ".png");
    std::vector<fs::path> places;
    for (const std::string& dir : DataDirs(env)) places.push_back(fs::path(dir) / theme);
    if (!env.executable.empty()) {
        const fs::path bin = fs::path(env.executable).parent_path();
        places.push_back(bin.parent_path() / "share" / theme);
        // The build's folder has no icons/hicolor level, so that prefix is stripped: size 48 gives
        // packaging/icons/48x48/apps/ID.png below the program's folder.
        places.push_back(bin / "packaging/icons" / theme.lexically_relative("icons/hicolor"));
    }
    std::error_code error;
    for (const fs::path& place : places)
        if (fs::is_regular_file(place, error)) return place.lexically_normal().string();
    return {};
}

std::string HomeAsTilde(std::string text, const PathEnvironment& env) {
    const std::string home = Trimmed(AbsoluteVariable(env, "HOME"));
    // With a home of "/" each slash in the text would match, so the root folder and an unset home
    // leave the text as it is.
    if (home.size() <= 1) return text;
    const auto inName = [](char c) {
        // isalnum is undefined for negative values, which plain char can give for UTF-8 bytes,
        // hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    };
    // Only the folder itself or a path inside it: not "/home/anna", not "/srv/home/ann".
    for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + 1)) {
        const size_t end = at + home.size();
        const bool starts =
            at == 0 || !(inName(text[at - 1]) || text[at - 1] == '/' || text[at - 1] == '.');
        const bool ends = end == text.size() || !inName(text[end]);
        // In "open /home/ann/x" the match is at 5 and ends at 14, on a slash, so the text becomes
        // "open ~/x". The search resumes one character further on, which is past the new "~".
        if (starts && ends) text.replace(at, home.size(), "~");
    }
    return text;
}

}  // namespace StandardPaths
}  // namespace sc
