// SPDX-License-Identifier: Apache-2.0
#pragma once
// Manifest: the pack builder's input, one TOML file of packs and their cards:
//
//   language = "en"            # the language of the words the deck shows and speaks (en, ko, id)
//   sources = "pictures"       # folder the file names are relative to (default: the manifest's)
//   fit = "cover"              # pictures of another shape: "cover" (crop) or "contain" (pad)
//   encode_clips = false       # re-encode clips to 640x360 H.264/AAC
//
//   [[pack]]
//   number = 1
//   prefix = "farm_"
//   title = { en = "Farm", ko = "농장", id = "Peternakan" }
//   picture = "farm.png"       # the pack's cell in the carousel
//   background = "barn.png"    # behind the deck while the pack is chosen
//
//   [[pack.card]]
//   number = 1
//   word = { en = "Cow", ko = "소", id = "Sapi" }
//   front = "cow.png"          # the word side
//   back = "cow_back.png"      # the clip side
//   clip = "cow.mp4"
//   sound = "cow.wav"          # optional: spoken with espeak-ng when missing
//
// A pack may set its own `language`. Reading keeps the line of every value, and reports syntax
// errors, unknown keys and values of the wrong type as problems; what the values mean is checked
// by the builder.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pack/Problems.h"

namespace sc::pack {

// The languages of the app's texts: manifest code and localization column name.
struct Language {
    const char* code;
    const char* name;
    const char* voice;  // espeak-ng voice
};
inline constexpr std::array<Language, 3> kLanguages = {{
    {"en", "English", "en-us+f3"},
    {"ko", "Korean", "ko+f3"},
    {"id", "Indonesian", "id+f3"},
}};
const Language* FindLanguage(std::string_view code);

// A manifest value with the line that gave it; line 0 when the key is absent.
struct Located {
    std::string value;
    int line = 0;
    bool Given() const { return line > 0; }
};

// Texts by language code.
using Texts = std::map<std::string, Located>;

enum class Fit { Cover, Contain };

struct CardEntry {
    int number = 0;
    int line = 0;  // the [[pack.card]] header
    Texts word;
    int wordLine = 0;
    Located front, back, clip, sound;
};

struct PackEntry {
    int number = 0;
    int line = 0;  // the [[pack]] header
    Located prefix;
    Texts title;
    int titleLine = 0;
    Located language;  // "" for the manifest's
    Located picture, background;
    std::vector<CardEntry> cards;
};

struct Manifest {
    std::string file;     // the path it was read from, as given
    std::string sources;  // absolute folder the file names are relative to
    Located language{"en", 0};
    Fit fit = Fit::Cover;
    bool encodeClips = false;
    std::vector<PackEntry> packs;
    bool parsed = false;  // false when the file could not be read as TOML

    // The language code of a pack's words.
    const std::string& PackLanguage(const PackEntry& pack) const;
    // A file name of the manifest as an absolute path (relative ones are under `sources`).
    std::string SourcePath(const std::string& name) const;
};

// Reads `path`; what cannot be read goes to `problems` and the rest is still returned, so that one
// run reports as much as it can. `sourcesOverride` replaces the manifest's `sources`.
Manifest ReadManifest(const std::string& path, Problems& problems,
                      const std::string& sourcesOverride = "");

}  // namespace sc::pack
