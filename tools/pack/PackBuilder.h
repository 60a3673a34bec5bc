// SPDX-License-Identifier: Apache-2.0
#pragma once
// PackBuilder: builds a content folder and a bucket folder from a manifest (see Manifest.h).
//
// Everything is checked before anything is written: the pack and card numbers, the prefixes and
// every name the naming rules form from them, the texts of every language, and every picture,
// clip and sound file (pictures must decode, clips must hold a video stream the player can open,
// sounds an audio stream). Every problem is reported with the manifest's file and line.
//
// The content folder gets the interface from another content folder (the installed one unless
// told), and the pack part made here: Catalogue.json, the card atlas (Images/Cards.json and its
// pages, the pictures scaled to the card sizes), the word sounds in Sounds/ (spoken with espeak-ng
// where the manifest gives none) and Localization/Packs.csv with the titles and words. The bucket
// folder gets videos/ and premiums/ with every clip (re-encoded when asked) and manifest.json
// listing each object's path, size and SHA-256. Both are built in hidden sibling folders and
// renamed into place at the end, so a failed build leaves the previous output as it was.

#include <string>
#include <vector>

#include "tools/pack/Problems.h"

namespace sc::pack {

class Progress;

struct BuildOptions {
    std::string manifest;
    std::string out;           // the content folder; may be "" with checkOnly
    std::string bucketOut;     // "" puts the bucket in out/bucket
    std::string sources;       // "" for the manifest's own
    std::string interface;     // "" for the installed content, found as the app finds it
    bool encodeClips = false;  // also when the manifest asks for it
    bool checkOnly = false;
    int jobs = 0;  // 0: one per processor, at most 8
};

struct BuildReport {
    bool ok = false;
    std::vector<Problem> problems;  // sorted by file and line
    std::vector<Problem> warnings;
    std::string summary;  // what was written, one line
};

BuildReport BuildContent(const BuildOptions& options, Progress& progress);

}  // namespace sc::pack
