// SPDX-License-Identifier: Apache-2.0
#pragma once
// Test doubles for the sing-along components: an audio source whose spectrum the test sets, an
// audio system that makes such sources, a microphone whose recording position the test moves,
// an in-memory preference store that counts writes, and an AppContext built from them.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/LocalizationService.h"
#include "core/Settings.h"
#include "engine/scene/Runtime.h"
#include "ports/Archive.h"
#include "ports/Audio.h"
#include "ports/Device.h"
#include "ports/Preferences.h"
#include "ports/VideoPlayer.h"

namespace sc::test {

// Lets a test play the platform around the sing-along code: the code under test calls the port
// interfaces, while the test sets and reads the public fields behind them. Calls are logged or
// counted, and nothing moves by itself, so playback ends and the recording position advances only
// when a call or the test changes them. FakeContext owns one of each fake except the microphone,
// which the test passes in, and ties them into a single AppContext. The Null classes give fixed
// answers and ignore what they are told.
class FakeAudioSource : public IAudioSource {
public:
    void SetClip(std::shared_ptr<const AudioClip> c) override {
        clip = std::move(c);
        // A new clip ends playback without touching `stops`, so that counter holds explicit Stop
        // calls alone.
        playing = false;
    }
    std::shared_ptr<const AudioClip> Clip() const override { return clip; }
    void SetLoop(bool l) override { loop = l; }
    bool Loop() const override { return loop; }
    void Play() override {
        playing = true;
        ++plays;
    }
    void Pause() override { playing = false; }
    // Resuming is not counted in `plays`, so a test can tell a restart from a resume.
    void UnPause() override { playing = true; }
    void Stop() override {
        playing = false;
        ++stops;
    }
    bool IsPlaying() const override { return playing; }
    void SetVolume(float v) override { volume = v; }
    float Volume() const override { return volume; }
    double Time() const override { return 0; }
    // Every bin reads `level` (channel 0 only); the last request is kept.
    void GetSpectrumData(std::span<float> out, int channel) const override {
        lastBins = out.size();
        lastChannel = channel;
        // With bins {0.1, 0} and level 0.3, a request for four values on channel 0 gives 0.1, 0,
        // 0.3, 0.3; on another channel all four are 0.3.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = channel == 0 && i < bins.size() ? bins[i] : level;
    }

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool playing = false;
    int plays = 0;
    int stops = 0;
    float volume = 1;
    float level = 0;
    std::vector<float> bins;  // overrides `level` for the first bins
    // Mutable because the const GetSpectrumData records into them; 0 and -1 remain while no
    // spectrum has been requested.
    mutable size_t lastBins = 0;
    mutable int lastChannel = -1;
};

class FakeAudioSystem : public IAudioSystem {
public:
    // Throws for every path, so a test that needs a clip has to build the AudioClip itself.
    std::shared_ptr<AudioClip> DecodeClip(const std::string& path, const std::string&) override {
        throw AudioError(path + ": not decoded in tests");
    }
    std::shared_ptr<IAudioStream> CreateStream(size_t) override { return nullptr; }
    // The system shares ownership of each source, so a test can still inspect one after the
    // component that asked for it has let go. The list is in creation order.
    std::shared_ptr<IAudioSource> CreateSource() override {
        auto source = std::make_shared<FakeAudioSource>();
        sources.push_back(source);
        return source;
    }
    void Advance(double) override {}
    int SampleRate() const override { return 48000; }

    std::vector<std::shared_ptr<FakeAudioSource>> sources;
};

class FakeMicrophone : public IMicrophone {
public:
    std::vector<std::string> Devices() const override { return devices; }
    // Logs the request, rewinds the position and returns a silent mono clip of the full length: 2
    // seconds at 16000 Hz give 32000 zero samples. The device name is not checked against
    // `devices`.
    std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                     int rate) override {
        starts.push_back({device, loop, lengthSec, rate});
        recording[device] = true;
        position = 0;
        auto clip = std::make_shared<AudioClip>();
        clip->sampleRate = rate;
        clip->channels = 1;
        clip->samples.assign(static_cast<size_t>(lengthSec * rate), 0.0f);
        return clip;
    }
    // One position serves all devices, whatever name is asked for.
    int GetPosition(const std::string&) const override { return position; }
    void End(const std::string& device) override {
        // Logged even if the device was not recording, so `ends` shows each call and not just the
        // effective ones.
        ends.push_back(device);
        recording[device] = false;
    }
    bool IsRecording(const std::string& device) const override {
        // A lookup with find adds no entry, which a const method could not do, and a device never
        // started counts as not recording.
        auto it = recording.find(device);
        return it != recording.end() && it->second;
    }

    // The field order must match the braced list in Start, which fills the struct by position.
    struct StartCall {
        std::string device;
        bool loop;
        int lengthSec;
        int rate;
    };
    // StarTest expects the first name in `ends`, so reordering this list breaks it.
    std::vector<std::string> devices{"Built-in microphone", "Headset"};
    std::vector<StartCall> starts;
    std::vector<std::string> ends;
    std::map<std::string, bool> recording;
    int position = 0;
};

class FakePreferences : public IPreferences {
public:
    int GetInt(const std::string& key, int defaultValue) const override {
        auto it = ints.find(key);
        return it == ints.end() ? defaultValue : it->second;
    }
    void SetInt(const std::string& key, int value) override {
        // Thrown before the store and the count, so a failed write leaves both `ints` and `writes`
        // as they were.
        if (failure) throw *failure;
        ints[key] = value;
        ++writes;
    }
    std::string GetString(const std::string&, const std::string& defaultValue) const override {
        return defaultValue;
    }
    // The value is dropped and only the write is counted; GetString goes on returning the caller's
    // default.
    void SetString(const std::string&, const std::string&) override { ++writes; }
    bool HasKey(const std::string& key) const override { return ints.count(key) > 0; }
    void DeleteKey(const std::string& key) override { ints.erase(key); }

    std::map<std::string, int> ints;
    int writes = 0;
    std::optional<PreferencesError> failure;  // thrown by every write while set
};

class NullVideoSystem : public IVideoSystem {
public:
    std::shared_ptr<IVideoPlayer> CreatePlayer() override { return nullptr; }
    void Update(double) override {}
};

class NullDevice : public IDevice {
public:
    void SetTargetFrameRate(int) override {}
    int TargetFrameRate() const override { return 60; }
    void SetScreenNeverSleep(bool) override {}
    bool ScreenNeverSleep() const override { return false; }
    float ScreenDpi() const override { return 0; }
    int ScreenWidth() const override { return 1920; }
    int ScreenHeight() const override { return 1080; }
    RectF SafeArea() const override { return {0, 0, 1920, 1080}; }
    std::string SystemLanguage() const override { return "English"; }
    std::string ApplicationVersion() const override { return "0"; }
    std::string PersistentDataPath() const override { return "/nonexistent"; }
    void OpenURL(const std::string&) override {}
    void Quit() override {}
    bool QuitRequested() const override { return false; }
};

class NullArchive : public IArchive {
public:
    void ExtractToDirectory(const std::string&, const std::string&) override {}
};

// An AppContext over the fakes; the content folder does not exist, so registries stay empty.
struct FakeContext {
    // The microphone is borrowed, not owned; the default null stands for a machine that has none.
    explicit FakeContext(Runtime& runtime, IMicrophone* microphone = nullptr)
        : context{.runtime = runtime,
                  .renderer = nullptr,
                  .audio = audio,
                  .video = video,
                  .prefs = prefs,
                  .device = device,
                  .archive = archive,
                  .localization = localization,
                  .settings = settings,
                  .microphone = microphone} {
        settings.contentDir = "/nonexistent/content";
    }

    FakeAudioSystem audio;
    NullVideoSystem video;
    FakePreferences prefs;
    NullDevice device;
    NullArchive archive;
    LocalizationService localization;
    Settings settings;
    // Declared last because members are built in declaration order and destroyed in reverse:
    // everything the context is made from exists before it and outlasts it.
    AppContext context;
};

}  // namespace sc::test
