/*
 * Decodes the regular files of the sounds folder and plays them by file stem, effects on one
 * source and music on another. Create comes first: it claims the single instance and fills a
 * static clip map that outlives any one manager. Play and PlayMusic both go through PlayOn, which
 * looks the clip up in that map and throws when the name is absent.
 */
#include "app/AudioManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "app/AppContext.h"
#include "engine/log/Log.h"
#include "engine/scene/Node.h"
#include "platform/Audio.h"

namespace sc {

AudioManager* AudioManager::Instance = nullptr;

std::map<std::string, std::shared_ptr<AudioClip>>& AudioManager::dictionaryAudios() {
    static std::map<std::string, std::shared_ptr<AudioClip>> clips;
    return clips;
}

AudioManager::AudioManager(AppContext& context) : context_(context) {
    ExposeField("lastEffect", &lastEffect_);
    ExposeField("lastMusic", &lastMusic_);
    ExposeField("effectCount", &effectCount_);
    Expose("clipCount", [] { return FieldValue{static_cast<double>(dictionaryAudios().size())}; });
}

// Only the registered instance empties the shared map, so destroying a surplus manager leaves the
// live one's clips in place.
AudioManager::~AudioManager() {
    if (Instance == this) {
        Instance = nullptr;
        dictionaryAudios().clear();
    }
}

void AudioManager::Create() {
    if (!Instance) {
        Instance = this;
        namespace fs = std::filesystem;
        const fs::path folder = context_.ContentPath(kSoundsFolder);
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        if (ec) log::Error("Sound folder {} cannot be read: {}", folder.string(), ec.message());
        std::sort(files.begin(), files.end());
        // Decoding is the slow part of start-up: it runs on a few threads, and the clips are then
        // registered in the folder's order, so a duplicate name stops at the same place.
        std::vector<std::string> errors(files.size());
        // hardware_concurrency may return 0 when unknown, which becomes 1 worker; 8 cores give 3.
        const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 3);
        std::vector<std::shared_ptr<AudioClip>> results(files.size());
        std::vector<std::thread> threads;
        // Each index is handed to exactly one thread, so the slots of results and errors need no
        // lock; the joins below make them ready to read.
        std::atomic<size_t> next{0};
        for (size_t w = 0; w < std::min(workers, files.size()); ++w) {
            threads.emplace_back([&] {
                for (size_t i = next++; i < files.size(); i = next++) {
                    try {
                        results[i] = context_.audio.DecodeClip(files[i].string(), files[i].stem().string());
                    } catch (const std::exception& e) {
                        errors[i] = e.what();
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
        auto& clips = dictionaryAudios();
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string name = files[i].stem().string();
            // The key drops the extension: "a.ogg" and "a.wav" clash, and the sorted order keeps
            // "a.ogg". A clip that failed to decode is not in the map, so it causes no clash.
            if (clips.count(name)) {
                // The shipped folder must have unique names; the clips after this stay unregistered.
                log::Error("Duplicate sound name '{}' at {}; sound registration stopped", name, files[i].string());
                break;
            }
            if (results[i]) {
                clips[name] = results[i];
            } else {
                log::Error("Sound not loaded: {}", errors[i]);
            }
        }
    } else if (Instance != this) {
        GetNode().Destroy();
    }
    GetNode().DontDestroyOnLoad();
}

// The lookup throws before the source is touched, so an unknown name leaves the current clip, the
// last name and Play's effect count as they were.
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

void AudioManager::PlayMusic(const std::string& clip) { PlayOn(*MusicSource, clip, lastMusic_); }

}  // namespace sc
