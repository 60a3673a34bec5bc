// SPDX-License-Identifier: Apache-2.0
#include "features/catalogue/NamingRules.h"

#include <cstdint>
#include <filesystem>

#include "ports/FileUri.h"

namespace sc {

// Builds sprite, sound, clip, path and key names from pack and card numbers, prefixes and file
// names, without keeping any state. The functions build on one another: sound and video names pad
// their number through TwoDigits, and both local path functions drop folders through FileNamePart.
// Numbers and prefixes go into the names as given.
std::string TwoDigits(int number) {
    // Widened to 64 bits because negating the smallest int would overflow.
    const int64_t wide = number;
    const int64_t magnitude = wide < 0 ? -wide : wide;
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, 1, '0');
    // The sign is added after padding, so -7 becomes "-07".
    return wide < 0 ? "-" + digits : digits;
}

std::string PackSpriteName(int pack) {
    return "card_pack" + std::to_string(pack);
}

std::string PackBackgroundSpriteName(int pack) {
    return "soundcard_bg_pack" + std::to_string(pack);
}

// The number is not padded here, unlike in WordSoundName: with an empty prefix, card 3 gives
// "lumo_card_3" but the sound "Word_03".
std::string CardSpriteName(std::string_view prefix, int card) {
    return (prefix.empty() ? std::string("lumo_card_") : std::string(prefix)) +
           std::to_string(card);
}

std::string CardBackSpriteName(std::string_view prefix, int card) {
    return CardSpriteName(prefix, card) + "_back";
}

std::string WordSoundName(std::string_view prefix, int card) {
    return (prefix.empty() ? std::string("Word_") : std::string(prefix)) + TwoDigits(card);
}

std::string VideoBaseName(std::string_view prefix, int card) {
    return std::string(prefix) + "video_" + TwoDigits(card);
}

std::string VideoFileName(std::string_view prefix, int card) {
    return VideoBaseName(prefix, card) + ".mp4";
}

std::string VideoFileName(std::string_view videoBaseName) {
    return std::string(videoBaseName) + ".mp4";
}

std::string FileNamePart(std::string_view path) {
    // Both separators count on every platform; a path that ends in one gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LocalVideoPath(std::string_view dataFolder, std::string_view fileName) {
    return (std::filesystem::path(dataFolder) / FileNamePart(fileName)).string();
}

std::string LocalVideoUrl(std::string_view dataFolder, std::string_view fileName) {
    // Percent-encoded: the storage client decodes the URI, so a raw '%' or space in the folder's
    // name would otherwise name another file (or none).
    return FileUriFromPath(std::string(dataFolder) + "/" + FileNamePart(fileName));
}

std::string CloudVideoPath(std::string_view fileName) {
    // Folders stay, unlike in the local names: "a/b.mp4" becomes "videos/a/b.mp4" here but "b.mp4"
    // in the data folder.
    return "videos/" + std::string(fileName);
}

std::string CloudPremiumVideoPath(std::string_view fileName) {
    return "premiums/" + std::string(fileName);
}

std::string ScoreKey(int packIndex, int cardIndex) {
    // Pack 1, card 3 gives "0_2_score". The underscore between the numbers keeps (1, 11) and (11,
    // 1) apart.
    return std::to_string(packIndex) + "_" + std::to_string(cardIndex) + "_score";
}

}  // namespace sc
