// SPDX-License-Identifier: Apache-2.0
#include "host/AppHost.h"

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>

#include "adapters/curl/CurlRemoteConfig.h"
#include "adapters/curl/CurlStorage.h"
#include "adapters/curl/DownloadSweep.h"
#include "adapters/ffmpeg/FfmpegProbe.h"
#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "adapters/mixer/FileMicrophone.h"
#include "adapters/sdl/SdlDevice.h"
#include "adapters/sdl/SdlHost.h"
#include "adapters/sdl/SdlMicrophone.h"
#include "adapters/sqlite/SqlitePreferences.h"
#include "adapters/zip/ZipArchive.h"
#include "base/Log.h"
#include "core/LocalizationService.h"
#include "core/RandomSeeds.h"
#include "engine/automation/FrameDescription.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/RuntimeInput.h"
#include "engine/scene/SceneRenderer.h"
#include "engine/scene/SpriteAtlas.h"
#include "features/catalogue/NamingRules.h"
#include "features/catalogue/SoundCardData.h"
#include "host/AudioComposition.h"
#include "host/DataFolderLock.h"
#include "host/StandardPaths.h"
#include "scenes/Scenes.h"
#include "scenes/demo/DemoScene.h"

namespace sc {
namespace {

// What downloads left in the data folder by a run that was killed or whose clips have left the
// catalogue; one line says what came back.
void SweepDataFolder(const std::string& dataDir, const std::string& cataloguePath) {
    std::set<std::string> clips;
    bool knowsCatalogue = true;
    try {
        for (const SoundCardData::Item& item : SoundCardData::LoadFromFile(cataloguePath).m_Items) {
            clips.insert(VideoFileName(item.prefix, item.no));
        }
    } catch (const std::exception&) {
        knowsCatalogue = false;  // the main scene reports it; only age decides here
    }
    const SweepResult swept = SweepDownloadLeftovers(
        dataDir, [&](const std::string& clip) { return !knowsCatalogue || clips.count(clip) > 0; });
    if (swept.removedFiles > 0) {
        log::Info("Start-up clean-up: removed {} leftover download file(s), {:.1f} MB freed",
                  swept.removedFiles, static_cast<double>(swept.freedBytes) / (1024.0 * 1024.0));
    }
}

// What a window remembers in the preference store: its size out of full screen, and whether it
// was left full screen.
constexpr const char* kWindowWidthKey = "window.width";
constexpr const char* kWindowHeightKey = "window.height";
constexpr const char* kWindowFullscreenKey = "window.fullscreen";
constexpr int kIconSize = 128;

// The window: the size given; or the size last used, shrunk to the display when it has to be;
// or the largest window of the layout's shape that fits the display. Full screen when the
// settings say, else as the window was last left.
SdlHostOptions WindowOptions(const Settings& settings, const IPreferences& prefs) {
    SdlHostOptions options{.headless = settings.headless,
                           .width = settings.windowWidth,
                           .height = settings.windowHeight};
    if (settings.headless) return options;
    options.appId = SC_APP_ID;
    options.iconFile = StandardPaths::FindIcon(PathEnvironment::Process(), SC_APP_ID, kIconSize);
    if (options.iconFile.empty()) log::Warn("No icon {}.png found for the window", SC_APP_ID);
    bool lastFullscreen = false;
    if (settings.windowFromDisplay) {
        const int width = prefs.GetInt(kWindowWidthKey), height = prefs.GetInt(kWindowHeightKey);
        options.fit = WindowFit::Largest;
        if (width > 0 && height > 0) {
            options.width = width;
            options.height = height;
            options.fit = WindowFit::AtMost;
        }
        lastFullscreen = prefs.GetInt(kWindowFullscreenKey) != 0;
    }
    options.fullscreen = settings.fullscreen.value_or(lastFullscreen);
    return options;
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void AppHost::LockDataFolder(const std::string& folder) {
    if (folderLock_ || folder.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    folderLock_ = std::make_unique<DataFolderLock>(
        folder, StandardPaths::HomeAsTilde(folder, PathEnvironment::Process()));
}

// A store that cannot be opened for writing (a read-only or full data folder) does not stop the
// app: it starts with what the store holds, keeps this run's changes in memory, and the dialog
// says once that scores are not saved.
void AppHost::OpenPreferences(const std::string& folder) {
    const std::string path = (std::filesystem::path(folder) / "preferences.db").string();
    try {
        prefs_ = std::make_unique<SqlitePreferences>(path);
    } catch (const PreferencesError& e) {
        log::Error("Scores and choices will not be saved in this run: {}", e.what());
        prefs_ = SqlitePreferences::Unsaved(path);
    }
}

AppHost::AppHost(Settings settings) : settings_(std::move(settings)) {
    // Before any window: a second copy says so and goes.
    LockDataFolder(settings_.prefsDir.empty() ? settings_.dataDir : settings_.prefsDir);
#ifdef __GLIBC__
    // Large buffers (decoded pictures and atlas pages, sounds) go back to the system when freed.
    // Left to itself, glibc raises this threshold to the size of the first such buffer freed, and
    // later ones then stay in the heap of the thread that made them after they are freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    log::SetConsoleLevel(spdlog::level::from_str(settings_.logLevel));
    SdlDeviceOptions deviceOptions;
    deviceOptions.languageOverride = settings_.lang;
    if (settings_.safeArea) {
        const RectI& s = *settings_.safeArea;
        deviceOptions.safeAreaOverride = RectF{float(s.x), float(s.y), float(s.w), float(s.h)};
    }
    deviceOptions.dataDirOverride = settings_.dataDir;
    deviceOptions.applicationVersion =
        settings_.appVersion.empty() ? SC_APP_VERSION : settings_.appVersion;
    deviceOptions.headless = settings_.headless;
    device_ = std::make_unique<SdlDevice>(deviceOptions);
    // The preference store before the window, which opens at the size it remembers. It lives in
    // the data folder unless the settings keep it apart.
    dataDir_ = device_->PersistentDataPath();
    const std::string prefsDir = settings_.prefsDir.empty() ? dataDir_ : settings_.prefsDir;
    LockDataFolder(prefsDir);
    OpenPreferences(prefsDir);
    host_ = std::make_unique<SdlHost>(WindowOptions(settings_, *prefs_));
    device_->SetHost(host_.get());

    audio_ =
        CreateAudioSystem(settings_.headless ? AudioOutputKind::Null : AudioOutputKind::Device);
    // A file given as the microphone stands in for one (tests, demos); a window uses the device's.
    if (!settings_.micWav.empty()) {
        try {
            auto file = std::make_unique<FileMicrophone>(settings_.micWav, FfmpegClipDecoder());
            fileMicrophone_ = file.get();
            microphone_ = std::move(file);
        } catch (const std::exception& e) {
            log::Error("Microphone file not used: {}", e.what());
        }
    } else if (!settings_.headless) {
        // No capture (no audio driver, no device) is no microphone: sing-along goes on silently.
        try {
            microphone_ = std::make_unique<SdlMicrophone>();
            // Kept: a microphone plugged in later is found at the next sing.
            if (microphone_->Devices().empty())
                log::Warn("No microphone found; sing-along goes on without a voice");
        } catch (const std::exception& e) {
            log::Warn("No microphone ({}); sing-along goes on without a voice", e.what());
        }
    }
    RuntimeOptions runtimeOptions;
    runtimeOptions.timeSource = settings_.headless ? TimeSource::Virtual : TimeSource::Real;
    runtimeOptions.fixedStep = settings_.fixedStep;
    runtimeOptions.screenWidth = host_->OutputWidth();
    runtimeOptions.screenHeight = host_->OutputHeight();
    runtime_ = std::make_unique<Runtime>(runtimeOptions, &host_->Renderer());
    if (auto seed = SourceSeed(settings_, RandomStream::Tweens)) runtime_->Tweens().Seed(*seed);
    VideoSystemOptions videoOptions;
    videoOptions.deterministic = settings_.headless;
    video_ = CreateFfmpegVideoSystem(host_->Renderer(), audio_.get(), videoOptions);

    SweepDataFolder(dataDir_, settings_.contentDir + "/Catalogue.json");
    if (const std::string reason = CheckBucketAddress(settings_.bucket); !reason.empty()) {
        log::Error("The setting --bucket cannot be used, so clips cannot be downloaded: {}",
                   reason);
    }
    archive_ = std::make_unique<ZipArchive>();
    localization_ = std::make_unique<LocalizationService>(settings_.contentDir + "/Localization");
    context_ = std::make_unique<AppContext>(AppContext{.runtime = *runtime_,
                                                       .renderer = &host_->Renderer(),
                                                       .audio = *audio_,
                                                       .video = *video_,
                                                       .prefs = *prefs_,
                                                       .device = *device_,
                                                       .archive = *archive_,
                                                       .localization = *localization_,
                                                       .settings = settings_,
                                                       .microphone = microphone_.get(),
                                                       .uiAtlas = nullptr,
                                                       .storageFor = nullptr});
    // One storage client per bucket address, kept for the run so that connections are reused.
    context_->storageFor = [this](const std::string& bucket) {
        auto& client = storages_[bucket];
        if (!client) {
            CurlStorageOptions options;
            options.verifyFile = ProbeVideoFile;  // a clip must open as a video before it is used
            options.maxObjectBytes = int64_t{settings_.maxClipMb} * 1024 * 1024;
            options.lowSpeedTime = std::chrono::seconds(settings_.downloadStallSeconds);
            options.deadlineGrace = 3 * options.lowSpeedTime;
            client = CreateCurlStorage(bucket, std::move(options));
        }
        return client;
    };
    context_->remoteConfigClient = [this]() -> std::unique_ptr<IRemoteConfig> {
        CurlRemoteConfigOptions options;
        options.outstanding = remoteConfigCalls_;
        return std::make_unique<CurlRemoteConfig>(settings_.remoteConfig, std::move(options));
    };
    try {
        context_->uiAtlas = std::make_shared<SpriteAtlas>(
            SpriteAtlas::Load(host_->Renderer(), context_->ContentPath("Images/UI")));
    } catch (const std::exception& e) {
        log::Error("Interface atlas not loaded: {}", e.what());
    }

    sceneRenderer_ = std::make_unique<SceneRenderer>(*runtime_, host_->Renderer());
    runtime_->preUpdate = [this] {
        video_->Update(runtime_->Time());
        const double dt = runtime_->GetClock().DeltaTimeExact();
        // The file records first, so the mix plays this frame's voice. The null output (headless,
        // or a window without an audio device) is advanced by the frame's clock; a device pulls by
        // itself and ignores it.
        if (fileMicrophone_) fileMicrophone_->Advance(dt);
        audio_->Advance(dt);
    };
    // Headless runs draw only when a screenshot is taken: nobody sees the other frames. A window
    // draws a frame only when something on it changed.
    if (!settings_.headless) {
        runtime_->draw = [this] {
            if (host_->TakeRedrawRequest()) sceneRenderer_->RequestRedraw();
            frameDrawn_ = sceneRenderer_->Draw();
        };
    }

    runtime_->RegisterScene("Demo", BuildDemoScene);
    RegisterScenes(*context_);
}

AppHost::~AppHost() {
    if (!settings_.headless) {
        prefs_->SetInt(kWindowWidthKey, host_->WindowedWidth());
        prefs_->SetInt(kWindowHeightKey, host_->WindowedHeight());
        prefs_->SetInt(kWindowFullscreenKey, host_->Fullscreen() ? 1 : 0);
    }
    // Transfers still running end (as cancelled) while the components they report to exist.
    storages_.clear();
    // Components hold references into the context and the adapters: tear the scene down next.
    runtime_.reset();
}

IPreferences& AppHost::Prefs() {
    return *prefs_;
}

void AppHost::LoadScene(const std::string& name) {
    runtime_->LoadScene(name);
}

bool AppHost::Quitting() const {
    return runtime_->QuitRequested() || device_->QuitRequested();
}

void AppHost::Frame(double measuredDelta) {
    RuntimeInput input(*runtime_);
    if (!host_->PumpEvents(input)) runtime_->RequestQuit();
    frameDrawn_ = false;
    runtime_->RunFrame(measuredDelta);
    if (settings_.stats) {
        const std::string line = stats_.Frame(SteadySeconds(), frameDrawn_);
        if (!line.empty()) log::Info("{}", line);
    }
    if (device_->QuitRequested()) runtime_->RequestQuit();
    // A headless run outpaces the wall clock, but transfers take real time: while one is under
    // way (a download, the version check's fetch), frames run no faster than real time, as they
    // would on a device.
    if (settings_.headless) {
        bool transferring = *remoteConfigCalls_ > 0;
        for (const auto& [bucket, storage] : storages_)
            transferring = transferring || (storage && storage->PendingDownloads() > 0);
        if (transferring) std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
}

void AppHost::PacedFrame() {
    pacer_.SetTargetFrameRate(device_->TargetFrameRate());
    RuntimeInput input(*runtime_);
    // Between frames the thread sleeps in the wait for input; events that arrive are queued for
    // the frame, which still starts no sooner than it is due.
    for (double wait = pacer_.SecondsUntilDue(SteadySeconds()); wait > 0;
         wait = pacer_.SecondsUntilDue(SteadySeconds())) {
        if (wait >= 0.001) {
            if (!host_->WaitEvents(input, wait)) {
                runtime_->RequestQuit();
                break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    const double now = SteadySeconds();
    pacer_.FrameStarted(now);
    const double delta = lastFrameStart_ < 0 ? 0.0 : now - lastFrameStart_;
    lastFrameStart_ = now;
    Frame(delta);
}

namespace {

void MakeParentFolder(const std::string& path) {
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

}  // namespace

void AppHost::Screenshot(const std::string& path, const DrawOptions& options) {
    MakeParentFolder(path);
    sceneRenderer_->Draw(&path, options);
    log::Info("Screenshot written: {}", path);
}

void AppHost::Describe(const std::string& path) {
    MakeParentFolder(path);
    const std::string text = DescribeFrame(sceneRenderer_->Describe(), host_->OutputWidth(),
                                           host_->OutputHeight(), device_->SafeArea());
    std::ofstream out(path, std::ios::binary);
    out << text << "\n";
    if (!out) throw std::runtime_error("cannot write " + path);
    log::Info("Frame described: {}", path);
}

void AppHost::ChangeWindow(WindowChange change) {
    std::vector<int> events;
    switch (change) {
        case WindowChange::LoseFocus:
            events = {SDL_WINDOWEVENT_FOCUS_LOST};
            break;
        case WindowChange::Focus:
            events = {SDL_WINDOWEVENT_FOCUS_GAINED};
            break;
        case WindowChange::Minimise:
            events = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED};
            break;
        case WindowChange::Restore:
            events = {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SHOWN,
                      SDL_WINDOWEVENT_FOCUS_GAINED};
            break;
        case WindowChange::Hide:
            events = {SDL_WINDOWEVENT_HIDDEN};
            break;
        case WindowChange::Show:
            events = {SDL_WINDOWEVENT_SHOWN};
            break;
    }
    for (int e : events) host_->PostWindowEvent(e);
}

ScriptHost AppHost::MakeScriptHost() {
    ScriptHost scriptHost;
    // Headless frames take the virtual clock's step; in a window a script runs in real time, at
    // the window's frame rate.
    scriptHost.runFrame = [this] {
        if (settings_.headless) {
            Frame(0);
        } else {
            PacedFrame();
        }
    };
    scriptHost.screenshot = [this](const std::string& file, const DrawOptions& options) {
        Screenshot(file, options);
    };
    scriptHost.describe = [this](const std::string& file) { Describe(file); };
    scriptHost.window = [this](WindowChange change) { ChangeWindow(change); };
    scriptHost.sources.preference = [this](const std::string& key) -> FieldValue {
        if (!prefs_->HasKey(key)) return FieldValue{0.0};
        const std::string text = prefs_->GetString(key, "\x01");
        if (text != "\x01") return FieldValue{text};
        return FieldValue{static_cast<double>(prefs_->GetInt(key))};
    };
    scriptHost.sources.fileExists = [this](const std::string& name) {
        return std::filesystem::exists(std::filesystem::path(dataDir_) / name);
    };
    return scriptHost;
}

int AppHost::RunScriptFile(const std::string& path) {
    ScriptRunner runner(*runtime_, MakeScriptHost());
    const ScriptResult result = runner.RunFile(path);
    if (result.ok) return 0;
    if (result.line > 0) {
        std::cerr << path << ":" << result.line << ": " << result.text << "\n  " << result.message
                  << "\n";
    } else {
        std::cerr << result.message << "\n";
    }
    return 1;
}

int AppHost::RunInteractive() {
    while (!Quitting()) PacedFrame();
    return 0;
}

}  // namespace sc
