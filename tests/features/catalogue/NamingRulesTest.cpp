// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "features/catalogue/NamingRules.h"

namespace sc {
namespace {

struct RuleCase {
    const char* rule;
    std::string actual;
    const char* expected;
};

TEST(NamingRulesTest, Table) {
    const RuleCase cases[] = {
        // Pack 4 with prefix "pack4_", card 3, data folder /data/app/files.
        {"pack sprite", PackSpriteName(4), "card_pack4"},
        {"pack background", PackBackgroundSpriteName(4), "soundcard_bg_pack4"},
        {"card sprite", CardSpriteName("pack4_", 3), "pack4_3"},
        {"card back sprite", CardBackSpriteName("pack4_", 3), "pack4_3_back"},
        {"word sound", WordSoundName("pack4_", 3), "pack4_03"},
        {"video base name", VideoBaseName("pack4_", 3), "pack4_video_03"},
        {"video file name", VideoFileName("pack4_", 3), "pack4_video_03.mp4"},
        {"video file name from base", VideoFileName("pack4_video_03"), "pack4_video_03.mp4"},
        {"local video path", LocalVideoPath("/data/app/files", "pack4_video_03.mp4"),
         "/data/app/files/pack4_video_03.mp4"},
        {"local video url", LocalVideoUrl("/data/app/files", "pack4_video_03.mp4"),
         "file:///data/app/files/pack4_video_03.mp4"},
        {"cloud video path", CloudVideoPath("pack4_video_03.mp4"), "videos/pack4_video_03.mp4"},
        {"cloud premium path", CloudPremiumVideoPath("pack4_video_03.mp4"),
         "premiums/pack4_video_03.mp4"},
        {"score key", ScoreKey(3, 2), "3_2_score"},

        // No leading zeros in pack names.
        {"pack sprite 10", PackSpriteName(10), "card_pack10"},
        {"pack background 10", PackBackgroundSpriteName(10), "soundcard_bg_pack10"},
        {"pack sprite 3", PackSpriteName(3), "card_pack3"},
        // Two digits: at least two, never cut.
        {"two digits 7", TwoDigits(7), "07"},
        {"two digits 0", TwoDigits(0), "00"},
        {"two digits 12", TwoDigits(12), "12"},
        {"two digits 100", TwoDigits(100), "100"},
        {"two digits -7", TwoDigits(-7), "-07"},
        {"video base 12", VideoBaseName("pack1_", 12), "pack1_video_12"},
        {"video base 100", VideoBaseName("pack1_", 100), "pack1_video_100"},
        {"card sprite 12 unpadded", CardSpriteName("pack1_", 12), "pack1_12"},
        // An empty prefix: the sprite and word rules have their own defaults, the video rules
        // keep the prefix empty.
        {"empty prefix card sprite", CardSpriteName("", 3), "lumo_card_3"},
        {"empty prefix card back", CardBackSpriteName("", 3), "lumo_card_3_back"},
        {"empty prefix word sound", WordSoundName("", 3), "Word_03"},
        {"empty prefix video base", VideoBaseName("", 3), "video_03"},
        {"empty prefix video base 1", VideoBaseName("", 1), "video_01"},
        // Score keys count from 0.
        {"score first card", ScoreKey(0, 0), "0_0_score"},
        {"score fifth card second pack", ScoreKey(1, 4), "1_4_score"},
        // Only the file-name part reaches the data folder; the cloud paths keep the folders.
        {"file name part slash", FileNamePart("clips/pack1_video_01.mp4"), "pack1_video_01.mp4"},
        {"file name part backslash", FileNamePart("a/b\\c.mp4"), "c.mp4"},
        {"file name part none", FileNamePart("c.mp4"), "c.mp4"},
        {"file name part trailing slash", FileNamePart("clips/"), ""},
        {"local path drops folders", LocalVideoPath("/data", "clips/x.mp4"), "/data/x.mp4"},
        {"local path folder with slash", LocalVideoPath("/data/", "x.mp4"), "/data/x.mp4"},
        {"local url drops folders", LocalVideoUrl("/data", "clips\\x.mp4"), "file:///data/x.mp4"},
        // A space or '%' in the data folder's name is encoded, so that decoding names this file.
        {"local url encodes the folder", LocalVideoUrl("/my data/100%", "x.mp4"),
         "file:///my%20data/100%25/x.mp4"},
        {"cloud path keeps folders", CloudVideoPath("clips/x.mp4"), "videos/clips/x.mp4"},
        {"premium path keeps folders", CloudPremiumVideoPath("clips/x.mp4"),
         "premiums/clips/x.mp4"},
    };
    for (const RuleCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.rule;
}

}  // namespace
}  // namespace sc
