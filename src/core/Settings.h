// SPDX-License-Identifier: Apache-2.0
#pragma once
// Settings: everything the command line and the settings file can set, as plain values. The
// platform's SettingsLoader fills it; main.cpp hands it to the components through AppContext.

#include <cstdint>
#include <optional>
#include <string>

#include "base/Types.h"

namespace sc {

struct Settings {
    // Folder of the shipped resources (atlases, sounds, localization, splash clip).
    std::string contentDir = "content";
    // Why the loader chose contentDir, for the log ("given with --content", ...).
    std::string contentReason;
    // Persistent data folder: downloaded clips; "" asks the platform for the per-user folder.
    std::string dataDir;
    // Folder of the preference store; "" keeps it in dataDir (as --data-dir does).
    std::string prefsDir;
    // A folder earlier versions kept preferences and clips in, to move into prefsDir and dataDir
    // at start-up; "" when the data folders were given.
    std::string oldDataDir;
    // Cloud bucket address (file:// or http(s)://); the loader never leaves it empty.
    std::string bucket;
    // Remote configuration document address; the loader never leaves it empty.
    std::string remoteConfig;
    // The largest clip a download may store, in MiB: a larger object is refused.
    int maxClipMb = 256;
    // A download that receives less than 1 KiB a second for this long is stopped; every
    // download also ends within three times this plus its size at 2 KiB a second.
    int downloadStallSeconds = 20;
    // The version the app reports as its own; "" for the build's.
    std::string appVersion;
    // User-interface language "en", "ko" or "id"; "" follows the device language.
    std::string lang;

    std::string privacyLink = "https://soundcards.example/privacy";
    std::string toyShopLinkKorean = "https://soundcards.example/ko/toyshop";
    std::string toyShopLinkOther = "https://soundcards.example/toyshop";
    std::string developerLink = "https://soundcards.example/developer";
    // The parental gate in front of the links out of the app and the download of every clip; a
    // classroom can turn it off.
    bool parentalGate = true;

    // Offscreen video, null audio and the virtual clock; runs `script` when set.
    bool headless = false;
    std::string script;
    // The window's size, exactly (--window); or, with windowFromDisplay, the shape of the largest
    // window that fits the display, which opens at the size last used instead when there is one.
    int windowWidth = 1920;
    int windowHeight = 1080;
    bool windowFromDisplay = false;
    // Full screen (the desktop's resolution); nullopt: as the window was last left.
    std::optional<bool> fullscreen;
    // A WAV file that stands in for the microphone; "" uses the capture device.
    std::string micWav;
    // Overrides the device's safe area, in window pixels from the lower-left corner.
    std::optional<RectI> safeArea;
    // Length of one fixed-rate step, in seconds of app time.
    double fixedStep = 0.02;
    // Seeds every random source of the app (the stars' twinkles, the scores, the tweens' shakes,
    // the particles), so that two runs draw the same frames; none: each launch draws its own.
    std::optional<uint32_t> seed;
    // The settings file that was read, "" when none.
    std::string configFile;
    // trace, debug, info, warn, error, critical or off.
    std::string logLevel = "info";
    std::string scene;  // the first scene; empty: the splash
    // Log what the frame loop does each second (frames drawn and skipped, CPU time).
    bool stats = false;
};

}  // namespace sc
