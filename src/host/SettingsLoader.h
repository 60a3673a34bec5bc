// SPDX-License-Identifier: Apache-2.0
#pragma once
// SettingsLoader: builds the Settings from the command line and an optional TOML settings file
// (`--config FILE`, else $XDG_CONFIG_HOME/soundcards/settings.toml when there is one). The file
// uses the same keys in snake_case (content_dir, data_dir, window, ...); a flag on the command
// line overrides the file. Paths are taken as written, relative to the working directory, in the
// file as on the command line. Without a content folder from either, the standard places are
// searched (StandardPaths); without a data folder, preferences go to $XDG_DATA_HOME/soundcards and
// clips to its clips folder.

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Settings.h"

namespace sc {

struct PathEnvironment;

// A bad flag or setting value, a missing settings file or a file that is not valid TOML.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `--help` or `--version` was asked for: main prints Text() and exits with status 0.
class SettingsHelp : public std::exception {
public:
    explicit SettingsHelp(std::string text) : text_(std::move(text)) {}
    const std::string& Text() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

class SettingsLoader {
public:
    // argv[0] is the program name. Throws SettingsError or SettingsHelp.
    static Settings Load(int argc, char** argv);
    // `args` are the arguments after the program name; the standard places come from the process
    // environment, or from `env`.
    static Settings Parse(std::vector<std::string> args);
    static Settings Parse(std::vector<std::string> args, const PathEnvironment& env);
};

}  // namespace sc
