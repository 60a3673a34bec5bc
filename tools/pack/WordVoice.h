// SPDX-License-Identifier: Apache-2.0
#pragma once
// WordVoice: a card's word spoken with espeak-ng in the pack's language, trimmed of silence,
// normalised and written as a 44.1 kHz mono 16-bit WAV file, the format of the app's word sounds.

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pack/Manifest.h"

namespace sc::pack {

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kWordSoundRate = 44100;

// Speaks `word` into `wavPath`; `workFolder` holds the tool's own files meanwhile. Throws
// ToolError.
void SpeakWord(const std::string& espeak, const std::string& word, const Language& language,
               const std::string& wavPath, const std::string& workFolder);

// Writes mono samples (-1..1) as a 16-bit WAV file. Throws ToolError.
void WriteWav(const std::string& path, const std::vector<float>& samples, int rate);

}  // namespace sc::pack
