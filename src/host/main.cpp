// Sound Cards: reads the settings, builds the application and runs it in a window, or headless
// through an automation script.

#include <iostream>

#include "app/scenes/Scenes.h"
#include "engine/log/Log.h"
#include "engine/scene/Runtime.h"
#include "host/AppHost.h"
#include "host/SettingsLoader.h"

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
        std::cerr << "soundcards: " << e.what() << "\n";
        return 1;
    }
}
