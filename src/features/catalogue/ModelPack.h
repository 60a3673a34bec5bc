// SPDX-License-Identifier: Apache-2.0
#pragma once
// ModelPack: the view model of one pack, built from the catalogue when the pack selector starts
// and kept for the life of the main scene. Its fields are exposed by name for the automation
// paths ("PackSelector.currentPack.model.preFix", "words[N]", "wordCount"). A copy exposes its own
// members, so models can live in a std::vector.

#include <string>
#include <utility>
#include <vector>

#include "engine/reflect/Reflectable.h"

namespace sc {

class ModelPack : public Reflectable {
public:
    std::string cardSpriteName;      // pack sprite name
    std::string cardBGName;          // pack background sprite name
    std::vector<std::string> words;  // the pack's words, ordered by card number
    std::string preFix;              // prefix of the pack's item with the lowest card number

    ModelPack() { ExposeFields(); }
    ModelPack(const ModelPack& other)
        : Reflectable(),
          cardSpriteName(other.cardSpriteName),
          cardBGName(other.cardBGName),
          words(other.words),
          preFix(other.preFix) {
        ExposeFields();
    }
    ModelPack(ModelPack&& other) noexcept
        : Reflectable(),
          cardSpriteName(std::move(other.cardSpriteName)),
          cardBGName(std::move(other.cardBGName)),
          words(std::move(other.words)),
          preFix(std::move(other.preFix)) {
        ExposeFields();
    }
    // Assignment copies the values only; the getters keep pointing at this object's members.
    ModelPack& operator=(const ModelPack& other) {
        cardSpriteName = other.cardSpriteName;
        cardBGName = other.cardBGName;
        words = other.words;
        preFix = other.preFix;
        return *this;
    }
    ModelPack& operator=(ModelPack&& other) noexcept {
        cardSpriteName = std::move(other.cardSpriteName);
        cardBGName = std::move(other.cardBGName);
        words = std::move(other.words);
        preFix = std::move(other.preFix);
        return *this;
    }
    ~ModelPack() override = default;

private:
    void ExposeFields() {
        ExposeField("cardSpriteName", &cardSpriteName);
        ExposeField("cardBGName", &cardBGName);
        ExposeField("preFix", &preFix);
        Expose("wordCount", [this] { return FieldValue{static_cast<double>(words.size())}; });
        ExposeIndexed("words", [this](int index) {
            if (index < 0 || static_cast<size_t>(index) >= words.size()) return FieldValue{};
            return FieldValue{words[static_cast<size_t>(index)]};
        });
    }
};

}  // namespace sc
