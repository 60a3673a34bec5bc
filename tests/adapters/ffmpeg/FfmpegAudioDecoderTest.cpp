// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "adapters/ffmpeg/FfmpegAudioDecoder.h"
#include "adapters/ffmpeg/MediaFixtures.h"
#include "host/AudioComposition.h"

namespace sc {
namespace {

// Checks that audio files in several formats decode to the same 48 kHz stereo clip, and that
// unusable files raise a descriptive error. Each FormatCase supplies a fixture and its length
// tolerance to one parameterized test, which decodes through the audio system. The error test
// calls the decoder directly, without a system.
struct FormatCase {
    const char* file;
    double lengthTolerance;  // lossy encoders pad the start and the end
    friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.file; }
};

class FfmpegAudioDecoderTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FfmpegAudioDecoderTest, DecodesToTheMixerFormat) {
    const std::string path = test::MediaFixture(GetParam().file);
    auto system = CreateAudioSystem(AudioOutputKind::Null);
    auto clip = system->DecodeClip(path, "tone");
    EXPECT_EQ(clip->name, "tone");
    EXPECT_EQ(clip->sampleRate, 48000);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_NEAR(clip->Length(), 1.0, GetParam().lengthTolerance);
    // The sine comes through at its level (lavfi's sine is at 1/8 of full scale), on both sides.
    const auto [low, high] = std::minmax_element(clip->samples.begin(), clip->samples.end());
    // Accepts peaks from 0.105 to 0.145, which leaves room for lossy coding but catches a wrong
    // scale.
    EXPECT_NEAR(*high, 0.125f, 0.02f);
    EXPECT_NEAR(*low, -0.125f, 0.02f);
    // Samples alternate left and right, so the index is made even to land on a left one: 96002
    // samples give 48001, rounded down to 48000. The next sample is then the right side of the
    // same moment.
    const size_t middle = clip->samples.size() / 2 & ~size_t{1};
    EXPECT_NEAR(clip->samples[middle], clip->samples[middle + 1], 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Formats, FfmpegAudioDecoderTest,
                         testing::Values(FormatCase{"tone.wav", 0.001},
                                         FormatCase{"tone.ogg", 0.01}, FormatCase{"tone.mp3", 0.06},
                                         FormatCase{"tone.m4a", 0.05}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // Test names may not contain dots, so tone.wav becomes tone_wav.
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(FfmpegAudioDecoderErrorTest, BadFilesThrowNamingTheFileAndTheReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"/nonexistent/sound.wav", "No such file or directory"},
        {test::MediaFixture("text.mp4"), "Invalid data found"},
        {test::MediaFixture("counter.mp4"), "no audio stream"},
    };
    for (const auto& c : cases) {
        try {
            FfmpegAudioDecoder::DecodeFile(c.path, "x", 48000, 2);
            // Does not stop the test, so the remaining cases still run.
            ADD_FAILURE() << c.path << " decoded";
        } catch (const AudioError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, so this requires
            // the path as a prefix.
            EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace sc
