// SPDX-License-Identifier: Apache-2.0
// Sound Cards: reads the settings, builds the application and runs it in a window, or headless
// through an automation script.

#include <SDL.h>

#include <iostream>
#include <string>

#include "base/Log.h"
#include "engine/scene/Runtime.h"
#include "host/AppHost.h"
#include "host/DataFolderMove.h"
#include "host/SettingsLoader.h"
#include "host/StandardPaths.h"
#include "scenes/Scenes.h"

namespace {

// Moves what an earlier version kept in its one data folder into the standard places.
void MoveOldDataFolder(const sc::Settings& settings) {
    using namespace sc;
    if (settings.oldDataDir.empty()) return;
    const DataFolderMoveResult moved =
        sc::MoveOldDataFolder(settings.oldDataDir, settings.prefsDir, settings.dataDir);
    if (!moved.found) return;
    if (moved.moved > 0)
        log::Info("Moved {} entries of the old data folder {} to {} and {}", moved.moved,
                  settings.oldDataDir, settings.prefsDir, settings.dataDir);
    for (const std::string& kept : moved.kept)
        log::Warn("{}: left in the old data folder, the new one already holds another", kept);
    for (const std::string& error : moved.errors)
        log::Error("Old data folder not moved: {}", error);
}

// A failure that stops the app goes to stderr and, in a window, into a message box as well: a
// child's parent who started the app from the desktop has no terminal to read. Paths in it show
// the home folder as "~".
void ReportFailure(const sc::Settings& settings, const std::string& failure) {
    const std::string message =
        sc::StandardPaths::HomeAsTilde(failure, sc::PathEnvironment::Process());
    std::cerr << "soundcards: " << message << "\n";
    if (settings.headless) return;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Sound Cards", message.c_str(), nullptr) !=
        0) {
        std::cerr << "soundcards: the message could not be shown in a window: " << SDL_GetError()
                  << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sc;
    Settings settings;
    try {
        settings = SettingsLoader::Load(argc, argv);
    } catch (const SettingsHelp& help) {
        std::cout << help.what() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "soundcards: " << e.what() << "\n";
        return 2;
    }
    log::SetConsoleLevel(spdlog::level::from_str(settings.logLevel));
    log::Info("Content folder: {} ({})", settings.contentDir, settings.contentReason);
    MoveOldDataFolder(settings);
    try {
        AppHost app(settings);
        const std::string scene =
            settings.scene.empty() ? std::string(kSplashScene) : settings.scene;
        if (!app.GetRuntime().HasScene(scene)) {
            std::cerr << "soundcards: no scene named " << scene << "\n";
            return 2;
        }
        app.LoadScene(scene);
        if (!settings.script.empty()) return app.RunScriptFile(settings.script);
        if (settings.headless) {
            std::cerr << "soundcards: --headless needs --script FILE\n";
            return 2;
        }
        return app.RunInteractive();
    } catch (const std::exception& e) {
        ReportFailure(settings, e.what());
        return 1;
    }
}
