// SPDX-License-Identifier: Apache-2.0
#pragma once
// AudioManager: the single-instance registry of every sound clip of the "Sounds" folder, keyed by
// the clip's name (file name without folder or extension). Play puts a clip on the effects source
// (cutting off what plays there), PlayMusic on the music source. An unknown name is an error.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/automation/PartViews.h"
#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
struct AudioClip;
class IAudioSource;

class SoundNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioManager : public Component {
public:
    static constexpr const char* kTypeName = "AudioManager";
    static constexpr const char* kSoundsFolder = "Sounds";

    // The single instance; code outside the registry reaches it through Current.
    static AudioManager* Instance;
    // The single instance. A run without one fails the lookup like an unknown sound name: a
    // SoundNotFoundError that stops the caller's operation and is logged where it is caught.
    static AudioManager& Current();
    // Class-wide: filled by the first instance.
    static std::map<std::string, std::shared_ptr<AudioClip>>& dictionaryAudios();

    explicit AudioManager(AppContext& context);
    ~AudioManager() override;

    std::shared_ptr<IAudioSource> EffectsSource;
    std::shared_ptr<IAudioSource> MusicSource;

    void Create() override;
    void Play(const std::string& clip);
    void PlayMusic(const std::string& clip);

    // The name of the clip last started on the effects source ("" before any).
    const std::string& LastEffect() const { return lastEffect_; }

private:
    void PlayOn(IAudioSource& source, const std::string& clip, std::string& last);
    AppContext& context_;
    std::string lastEffect_;
    std::string lastMusic_;
    int effectCount_ = 0;
    AudioSourceView effectsView_{[this] { return EffectsSource.get(); }};
    AudioSourceView musicView_{[this] { return MusicSource.get(); }};
};

}  // namespace sc
