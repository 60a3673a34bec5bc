#include "app/AudioManager.h"

#include <algorithm>
#include <filesystem>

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
        auto& clips = dictionaryAudios();
        for (const auto& file : files) {
            const std::string name = file.stem().string();
            if (clips.count(name)) {
                // The shipped folder must have unique names; the clips after this stay unregistered.
                log::Error("Duplicate sound name '{}' at {}; sound registration stopped", name, file.string());
                break;
            }
            try {
                clips[name] = context_.audio.DecodeClip(file.string(), name);
            } catch (const std::exception& e) {
                log::Error("Sound not loaded: {}", e.what());
            }
        }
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

void AudioManager::PlayMusic(const std::string& clip) { PlayOn(*MusicSource, clip, lastMusic_); }

}  // namespace sc
