// SPDX-License-Identifier: Apache-2.0
// The video probe the storage client checks a downloaded clip with: a clip with pictures passes,
// anything else (a web page, a text, sound only, half a file, nothing) is refused with a reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapters/ffmpeg/FfmpegProbe.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "support/TempDir.h"

namespace sc {
namespace {

TEST(FfmpegProbeTest, PassesClipsWithPicturesOnly) {
    test::TempDir dir("sc-probe");
    const struct {
        std::string path;
        bool passes;
    } cases[] = {
        {test::MediaFixture("counter.mp4"), true},
        {test::MediaFixture("counter-faststart.mp4"), true},
        {test::MediaFixture("small.mp4"), true},
        {test::MediaFixture("tone.m4a"), false},       // sound without pictures
        {test::MediaFixture("truncated.mp4"), false},  // its index was at the end
        {test::MediaFixture("text.mp4"), false},
        {dir.Write("portal.mp4", "<html><body>Please log in to the hotel Wi-Fi</body></html>"),
         false},
        {dir.Write("empty.mp4", ""), false},
        {(dir.Path() / "missing.mp4").string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string reason = ProbeVideoFile(c.path);
        EXPECT_EQ(reason.empty(), c.passes) << reason;
    }
}

}  // namespace
}  // namespace sc
