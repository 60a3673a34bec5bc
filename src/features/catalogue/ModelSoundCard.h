// SPDX-License-Identifier: Apache-2.0
#pragma once
// ModelSoundCard: the view model of one card of the open pack, built each time a pack is opened.
// A new card shows its back (the clip side); the flip command toggles `isFront`. Fields are
// exposed by name for the automation paths; a copy exposes its own members.

#include <string>
#include <utility>

#include "engine/reflect/Reflectable.h"

namespace sc {

class ModelSoundCard : public Reflectable {
public:
    std::string videoName;  // video base name
    std::string word;
    bool isFront = false;

    ModelSoundCard() { ExposeFields(); }
    ModelSoundCard(const ModelSoundCard& other)
        : Reflectable(), videoName(other.videoName), word(other.word), isFront(other.isFront) {
        ExposeFields();
    }
    ModelSoundCard(ModelSoundCard&& other) noexcept
        : Reflectable(),
          videoName(std::move(other.videoName)),
          word(std::move(other.word)),
          isFront(other.isFront) {
        ExposeFields();
    }
    // Assignment copies the values only; the getters keep pointing at this object's members.
    ModelSoundCard& operator=(const ModelSoundCard& other) {
        videoName = other.videoName;
        word = other.word;
        isFront = other.isFront;
        return *this;
    }
    ModelSoundCard& operator=(ModelSoundCard&& other) noexcept {
        videoName = std::move(other.videoName);
        word = std::move(other.word);
        isFront = other.isFront;
        return *this;
    }
    ~ModelSoundCard() override = default;

private:
    void ExposeFields() {
        ExposeField("videoName", &videoName);
        ExposeField("word", &word);
        ExposeField("isFront", &isFront);
    }
};

}  // namespace sc
