// SPDX-License-Identifier: Apache-2.0
#pragma once
// StandardPaths: where the app looks for its content and keeps its files when no flag says, by
// the XDG base directory rules: the settings file in $XDG_CONFIG_HOME/soundcards/, preferences in
// $XDG_DATA_HOME/soundcards/ and downloaded clips in its clips/ folder, the shipped content in the
// first $XDG_DATA_DIRS entry holding soundcards/, else beside the program. Every function takes
// the environment as a value, so tests can give their own.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sc {

struct PathEnvironment {
    // The value of an environment variable; nullopt when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> variable;
    // Absolute path of the running program; "" when unknown.
    std::string executable;

    // The process's own environment and /proc/self/exe.
    static PathEnvironment Process();
};

// A folder and why it was chosen, in words for the log ("given with --content", ...).
struct ChosenFolder {
    std::string folder;
    std::string reason;
};

namespace StandardPaths {

inline constexpr const char* kAppFolder = "soundcards";

// $XDG_CONFIG_HOME, else $HOME/.config; "" when neither is usable. Relative values are ignored,
// as the XDG rules ask.
std::string ConfigHome(const PathEnvironment& env);
// $XDG_DATA_HOME, else $HOME/.local/share; "" when neither is usable.
std::string DataHome(const PathEnvironment& env);
// The $XDG_DATA_DIRS entries (absolute ones only), else /usr/local/share and /usr/share.
std::vector<std::string> DataDirs(const PathEnvironment& env);

// $XDG_CONFIG_HOME/soundcards/settings.toml; "" when there is no config home.
std::string UserSettingsFile(const PathEnvironment& env);
// $XDG_DATA_HOME/soundcards: the preference store's folder; "" when there is no data home.
std::string UserDataFolder(const PathEnvironment& env);
// The clips folder inside the user data folder.
std::string UserClipsFolder(const PathEnvironment& env);
// Where earlier versions kept preferences and clips together: $XDG_DATA_HOME/SoundCards/SoundCards.
std::string OldDataFolder(const PathEnvironment& env);

// True when `folder` holds a content pack (its catalogue).
bool HoldsContent(const std::string& folder);
// The places searched for the shipped content, in order, each with its reason: every
// $XDG_DATA_DIRS entry + /soundcards, ../share/soundcards beside the program, and the build's own
// content folder beside the program.
std::vector<ChosenFolder> ContentCandidates(const PathEnvironment& env);
// The first candidate that holds content.
std::optional<ChosenFolder> FindContent(const PathEnvironment& env);

// The application's icon as installed in the hicolor theme (icons/hicolor/SIZExSIZE/apps/ID.png)
// in the first of the $XDG_DATA_DIRS entries, ../share beside the program and the build's
// packaging folder beside the program that holds it; "" when none does.
std::string FindIcon(const PathEnvironment& env, const std::string& appId, int size);

// `text` (a message for people) with the home folder written "~": "~/.local/share/soundcards".
std::string HomeAsTilde(std::string text, const PathEnvironment& env);

}  // namespace StandardPaths
}  // namespace sc
