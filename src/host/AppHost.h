// SPDX-License-Identifier: Apache-2.0
#pragma once
// AppHost: builds the whole application from its settings (window or headless host, device,
// audio, video, preferences, archive, localization, scenes) and runs it: interactively, for a
// number of frames, or through an automation script. main.cpp and the tests' headless host use it.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/AppContext.h"
#include "core/Settings.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/time/FramePacer.h"
#include "host/FrameStats.h"

namespace sc {

class SdlHost;
class SdlDevice;
class SceneRenderer;
class LocalizationService;
class SqlitePreferences;
class ZipArchive;
class FileMicrophone;
class DataFolderLock;

class AppHost {
public:
    // Throws DataFolderInUse when another copy of the app holds the data folder.
    explicit AppHost(Settings settings);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    Runtime& GetRuntime() { return *runtime_; }
    AppContext& Context() { return *context_; }
    SdlDevice& Device() { return *device_; }
    IPreferences& Prefs();
    const Settings& GetSettings() const { return settings_; }
    const std::string& DataDir() const { return dataDir_; }

    void LoadScene(const std::string& name);
    // One frame: pending window events, then the runtime's frame.
    void Frame(double measuredDelta = 0);
    // A window's frame: waits for input until the next frame is due at the target frame rate,
    // then runs it on the real clock. The frame is drawn only if something on screen changed.
    void PacedFrame();
    // Writes the current frame as a PNG, drawn with `options`.
    void Screenshot(const std::string& path, const DrawOptions& options = {});
    // Writes what the current frame draws as JSON (engine/automation/FrameDescription).
    void Describe(const std::string& path);
    bool Quitting() const;
    // Sends the window events a system sends for `change` through the window host; they are
    // handled with the next frame's input.
    void ChangeWindow(WindowChange change);

    ScriptHost MakeScriptHost();
    // Runs an automation script; returns the process exit code (0 ok, 1 failed) and prints
    // failures.
    int RunScriptFile(const std::string& path);
    // Runs frames until the user quits (real clock).
    int RunInteractive();

private:
    // Takes the lock of the folder the preference store lives in, creating it.
    void LockDataFolder(const std::string& folder);
    void OpenPreferences(const std::string& folder);

    Settings settings_;
    std::unique_ptr<DataFolderLock> folderLock_;  // released last
    std::unique_ptr<SdlHost> host_;
    std::unique_ptr<SdlDevice> device_;
    std::unique_ptr<IAudioSystem> audio_;
    std::unique_ptr<IMicrophone> microphone_;
    FileMicrophone* fileMicrophone_ = nullptr;  // the microphone when it plays a file
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<IVideoSystem> video_;
    std::string dataDir_;
    std::unique_ptr<SqlitePreferences> prefs_;
    std::unique_ptr<ZipArchive> archive_;
    std::unique_ptr<LocalizationService> localization_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<SceneRenderer> sceneRenderer_;
    std::map<std::string, std::shared_ptr<IStorage>> storages_;
    // Calls made on remote configuration clients whose reports have not run yet.
    std::shared_ptr<std::atomic<int>> remoteConfigCalls_ = std::make_shared<std::atomic<int>>(0);
    // The frame loop: pacing, whether the last frame was drawn, and the `--stats` counters.
    FramePacer pacer_;
    double lastFrameStart_ = -1;
    bool frameDrawn_ = false;
    FrameStats stats_;
};

}  // namespace sc
