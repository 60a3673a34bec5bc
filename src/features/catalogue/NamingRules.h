// SPDX-License-Identifier: Apache-2.0
#pragma once
// The naming rules: how a pack or a card becomes a sprite name, a sound name, a clip file name, a
// cloud path or a preference key. Each function is named after its rule. Pack and card numbers
// count from 1 in every name except the score key, which takes 0-based positions.

#include <string>
#include <string_view>

namespace sc {

// The file URI scheme prefix of local video URLs.
inline constexpr std::string_view kUriFileScheme = "file://";

// The numeric format "00": at least two digits (7 -> "07", 12 -> "12", 100 -> "100").
std::string TwoDigits(int number);

// "card_pack" + P.
std::string PackSpriteName(int pack);
// "soundcard_bg_pack" + P.
std::string PackBackgroundSpriteName(int pack);
// prefix + C; "lumo_card_" + C when the prefix is empty.
std::string CardSpriteName(std::string_view prefix, int card);
// The card sprite name + "_back".
std::string CardBackSpriteName(std::string_view prefix, int card);
// prefix + C in two digits; "Word_" + C in two digits when the prefix is empty.
std::string WordSoundName(std::string_view prefix, int card);
// prefix + "video_" + C in two digits; an empty prefix stays empty ("video_01").
std::string VideoBaseName(std::string_view prefix, int card);
// The video base name + ".mp4".
std::string VideoFileName(std::string_view prefix, int card);
std::string VideoFileName(std::string_view videoBaseName);
// Everything after the last '/' or '\\'; the whole text when there is none.
std::string FileNamePart(std::string_view path);
// The data folder joined (platform path join) with the file-name part of `fileName`.
std::string LocalVideoPath(std::string_view dataFolder, std::string_view fileName);
// kUriFileScheme + dataFolder + "/" + the file-name part of `fileName`, percent-encoded as a
// file URI (FileUriFromPath).
std::string LocalVideoUrl(std::string_view dataFolder, std::string_view fileName);
// "videos/" + the whole file name, folders included.
std::string CloudVideoPath(std::string_view fileName);
// "premiums/" + the whole file name, folders included.
std::string CloudPremiumVideoPath(std::string_view fileName);
// "{packIndex}_{cardIndex}_score" with 0-based positions (pack number - 1, card number - 1).
std::string ScoreKey(int packIndex, int cardIndex);

}  // namespace sc
