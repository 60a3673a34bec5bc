// SPDX-License-Identifier: Apache-2.0
#include "core/AudioManager.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <iterator>
#include <thread>

#include "base/Log.h"
#include "core/AppContext.h"
#include "engine/jobs/JobPool.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "ports/Audio.h"

namespace sc {

AudioManager* AudioManager::Instance = nullptr;

namespace {

namespace fs = std::filesystem;

// The sounds being decoded on the runtime's job pool. They are registered at the first look at the
// registry, so that building the rest of the scene (and decoding its pictures) overlaps them.
struct PendingDecode {
    std::vector<fs::path> files;
    std::vector<std::future<JobOutcome<std::shared_ptr<AudioClip>>>> results;
};

std::unique_ptr<PendingDecode>& Pending() {
    static std::unique_ptr<PendingDecode> pending;
    return pending;
}

std::map<std::string, std::shared_ptr<AudioClip>>& Clips() {
    static std::map<std::string, std::shared_ptr<AudioClip>> clips;
    return clips;
}

// Waits for the decoding and registers the clips in the folder's order, so that a duplicate name
// stops at the same place whatever finished first.
void FinishPending() {
    std::unique_ptr<PendingDecode> job = std::move(Pending());
    if (!job) return;
    std::vector<std::shared_ptr<AudioClip>> decoded(job->files.size());
    std::vector<std::string> errors(job->files.size());
    for (size_t i = 0; i < job->files.size(); ++i) {
        JobOutcome<std::shared_ptr<AudioClip>> outcome = job->results[i].get();
        decoded[i] = std::move(outcome.value);
        errors[i] = std::move(outcome.error);
    }
    auto& clips = Clips();
    for (size_t i = 0; i < job->files.size(); ++i) {
        const std::string name = job->files[i].stem().string();
        if (clips.count(name)) {
            // The shipped folder must have unique names; the clips after this stay unregistered.
            log::Error("Duplicate sound name '{}' at {}; sound registration stopped", name,
                       job->files[i].string());
            break;
        }
        if (decoded[i]) {
            clips[name] = decoded[i];
        } else {
            log::Error("Sound not loaded: {}", errors[i]);
        }
    }
}

}  // namespace

std::map<std::string, std::shared_ptr<AudioClip>>& AudioManager::dictionaryAudios() {
    FinishPending();
    return Clips();
}

AudioManager& AudioManager::Current() {
    if (!Instance) throw SoundNotFoundError("No sound registry: no sound can be played");
    return *Instance;
}

AudioManager::AudioManager(AppContext& context) : context_(context) {
    ExposeField("lastEffect", &lastEffect_);
    ExposeField("lastMusic", &lastMusic_);
    ExposeField("effectCount", &effectCount_);
    Expose("clipCount", [] { return FieldValue{static_cast<double>(dictionaryAudios().size())}; });
    Expose("Instance", [] { return FieldValue{static_cast<const Reflectable*>(Instance)}; });
    // The registered clip names in order.
    ExposeIndexed("dictionaryAudios", [](int i) -> FieldValue {
        const auto& clips = dictionaryAudios();
        if (i < 0 || i >= static_cast<int>(clips.size())) return {};
        return FieldValue{std::next(clips.begin(), i)->first};
    });
    Expose("EffectsSource", [this] { return ViewOf(effectsView_, EffectsSource.get()); });
    Expose("MusicSource", [this] { return ViewOf(musicView_, MusicSource.get()); });
}

AudioManager::~AudioManager() {
    if (Instance == this) {
        Instance = nullptr;
        dictionaryAudios().clear();
    }
}

void AudioManager::Create() {
    if (!Instance) {
        Instance = this;
        const fs::path folder = context_.ContentPath(kSoundsFolder);
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        if (ec) log::Error("Sound folder {} cannot be read: {}", folder.string(), ec.message());
        std::sort(files.begin(), files.end());
        // Decoding is the slow part of start-up: it runs on the job pool while the scene is built.
        auto job = std::make_unique<PendingDecode>();
        job->files = std::move(files);
        IAudioSystem* audio = &context_.audio;
        for (const fs::path& file : job->files) {
            job->results.push_back(context_.runtime.Jobs().Run(
                [audio, path = file.string(), name = file.stem().string()] {
                    JobOutcome<std::shared_ptr<AudioClip>> decoded;
                    try {
                        decoded.value = audio->DecodeClip(path, name);
                    } catch (const std::exception& e) {
                        decoded.error = e.what();
                    }
                    return decoded;
                }));
        }
        Pending() = std::move(job);
    } else if (Instance != this) {
        GetNode().Destroy();
    }
    GetNode().DontDestroyOnLoad();
}

void AudioManager::PlayOn(IAudioSource& source, const std::string& clip, std::string& last) {
    auto& clips = dictionaryAudios();
    auto it = clips.find(clip);
    if (it == clips.end()) throw SoundNotFoundError("Sound not found: " + clip);
    source.SetClip(it->second);
    source.Play();
    last = clip;
}

void AudioManager::Play(const std::string& clip) {
    PlayOn(*EffectsSource, clip, lastEffect_);
    ++effectCount_;
}

void AudioManager::PlayMusic(const std::string& clip) {
    PlayOn(*MusicSource, clip, lastMusic_);
}

}  // namespace sc
