// SPDX-License-Identifier: Apache-2.0
#pragma once
// AppContext: the services that main.cpp builds and hands to the product's components. Components
// keep a reference to it; nothing here is global.

#include <functional>
#include <memory>
#include <string>

namespace sc {

class Runtime;
class IRenderer;
class IAudioSystem;
class IVideoSystem;
class IPreferences;
class IDevice;
class IArchive;
class IMicrophone;
class IStorage;
class IRemoteConfig;
class LocalizationService;
class SpriteAtlas;
struct Settings;

struct AppContext {
    Runtime& runtime;
    IRenderer* renderer;  // null in tests that draw nothing
    IAudioSystem& audio;
    IVideoSystem& video;
    IPreferences& prefs;
    IDevice& device;
    IArchive& archive;
    LocalizationService& localization;
    const Settings& settings;
    // Microphone capture; null when the platform has none.
    IMicrophone* microphone = nullptr;
    // The interface atlas (buttons, icons); null when it could not be loaded.
    std::shared_ptr<const SpriteAtlas> uiAtlas = nullptr;
    // The storage client for a bucket address.
    std::function<std::shared_ptr<IStorage>(const std::string& bucket)> storageFor = nullptr;
    // A new remote configuration client for the configured service address.
    std::function<std::unique_ptr<IRemoteConfig>()> remoteConfigClient = nullptr;

    // A path inside the content folder ("Images/Cards", "Sounds", ...).
    std::string ContentPath(const std::string& relative) const;
};

}  // namespace sc
