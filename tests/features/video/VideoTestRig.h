// SPDX-License-Identifier: Apache-2.0
#pragma once
// The context the video components run in under test: a plain Runtime on the virtual clock
// (RunFrame = 1/60 s), a persistent data folder in a temporary directory, the fake storage, a
// recording archive, a null audio system and a small localization table.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/LocalizationService.h"
#include "core/Settings.h"
#include "engine/scene/Runtime.h"
#include "host/AudioComposition.h"
#include "ports/Archive.h"
#include "ports/Device.h"
#include "ports/Preferences.h"
#include "support/FakeStorage.h"
#include "support/FakeVideoPlayer.h"
#include "support/TempDir.h"

namespace sc::test {

class RigDevice : public IDevice {
public:
    explicit RigDevice(std::string dataPath) : dataPath_(std::move(dataPath)) {}
    void SetTargetFrameRate(int fps) override { fps_ = fps; }
    int TargetFrameRate() const override { return fps_; }
    void SetScreenNeverSleep(bool never) override { neverSleep_ = never; }
    bool ScreenNeverSleep() const override { return neverSleep_; }
    float ScreenDpi() const override { return 160; }
    int ScreenWidth() const override { return 1920; }
    int ScreenHeight() const override { return 1080; }
    RectF SafeArea() const override { return {0, 0, 1920, 1080}; }
    std::string SystemLanguage() const override { return "English"; }
    std::string ApplicationVersion() const override { return "1.0.0"; }
    std::string PersistentDataPath() const override { return dataPath_; }
    void OpenURL(const std::string&) override {}
    // Quitting has no effect: QuitRequested still answers false afterwards, so the test goes on.
    void Quit() override {}
    bool QuitRequested() const override { return false; }

private:
    std::string dataPath_;
    int fps_ = 30;
    bool neverSleep_ = false;
};

// Integers and strings sit in separate maps, so one key may hold both. HasKey is true for either
// kind and DeleteKey removes both. Reading a missing key returns the default without storing it.
class RigPreferences : public IPreferences {
public:
    int GetInt(const std::string& key, int defaultValue) const override {
        auto it = ints_.find(key);
        return it == ints_.end() ? defaultValue : it->second;
    }
    void SetInt(const std::string& key, int value) override { ints_[key] = value; }
    std::string GetString(const std::string& key, const std::string& defaultValue) const override {
        auto it = strings_.find(key);
        return it == strings_.end() ? defaultValue : it->second;
    }
    void SetString(const std::string& key, const std::string& value) override {
        strings_[key] = value;
    }
    bool HasKey(const std::string& key) const override {
        return ints_.count(key) || strings_.count(key);
    }
    void DeleteKey(const std::string& key) override {
        ints_.erase(key);
        strings_.erase(key);
    }

private:
    std::map<std::string, int> ints_;
    std::map<std::string, std::string> strings_;
};

// Records each extraction; throws ArchiveError when `failWith` is set.
class RecordingArchive : public IArchive {
public:
    void ExtractToDirectory(const std::string& zipPath, const std::string& destDir) override {
        // The call is recorded before the throw, so a failed extraction shows up in calls too.
        // Nothing is unpacked into destDir.
        calls.emplace_back(zipPath, destDir);
        if (!failWith.empty()) throw ArchiveError(zipPath + ": " + failWith);
    }
    std::vector<std::pair<std::string, std::string>> calls;
    std::string failWith;
};

inline constexpr const char* kRigBucket = "file:///bucket";

class VideoTestRig {
public:
    // Members are initialised in the order they are declared, not in the order listed here.
    // dataDir must precede device, which takes its path, and audio must precede context, which
    // dereferences it; keep context last.
    VideoTestRig()
        : audio(CreateAudioSystem(AudioOutputKind::Null)),
          device(dataDir.Path().string()),
          context{runtime, nullptr, *audio,       videoSystem, prefs,
                  device,  archive, localization, settings} {
        settings.bucket = kRigBucket;
        localization.ParseText(
            "Key,English\n"
            "Notice.Title,Notice\n"
            "Notice.Internetlost,The internet connection was lost.\n"
            "Notice.Storage,Not enough space.\n",
            "rig.csv");
        localization.SetCurrentLanguage("English");
        // Whatever bucket is asked for, the same storage is returned and the name is noted. The
        // lambda reads storage when called, so a test may replace it first. It captures this, so
        // the rig must stay at its address.
        context.storageFor = [this](const std::string& bucket) -> std::shared_ptr<IStorage> {
            bucketsAsked.push_back(bucket);
            return storage;
        };
        // Drops lines logged before this point, so a test that reads the log sees only what
        // followed.
        log::ClearHistory();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.RunFrame();
    }
    // Rounds to the nearest frame at 60 per second: 0.51 s is 30.6, plus 0.5 is 31.1, so 31 frames
    // run.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    std::string DataPath(const std::string& name) const { return dataDir / name; }

    TempDir dataDir{"sc-video"};
    Runtime runtime;
    Settings settings;
    std::unique_ptr<IAudioSystem> audio;
    FakeVideoSystem videoSystem;
    RigPreferences prefs;
    RigDevice device;
    RecordingArchive archive;
    LocalizationService localization;
    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>();
    std::vector<std::string> bucketsAsked;
    AppContext context;
};

}  // namespace sc::test
