// SPDX-License-Identifier: Apache-2.0
// Plain PCM WAVE files are read directly; their samples come out as FFmpeg would give them, and
// files that are not plain PCM are left to FFmpeg.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapters/ffmpeg/FfmpegAudioDecoder.h"
#include "adapters/ffmpeg/PcmWav.h"
#include "ports/Audio.h"
#include "support/TempDir.h"

namespace sc {
namespace {

// Builds small WAVE files byte by byte and checks what PcmWav::Read accepts and what
// FfmpegAudioDecoder::DecodeFile returns for the same bytes. A test overrides a few fields of the
// layout, Wav turns it and a string of samples into a file image, and the fixture writes that to a
// temporary folder and hands back the path. Because the header is written from the layout and not
// from the samples, the two can be made to disagree on purpose.
struct WavLayout {
    uint16_t tag = 1;
    int channels = 2;
    uint32_t rate = 48000;
    int bits = 16;
    bool extensible = false;
    uint32_t dataSize = 0xFFFFFFFF;  // the real size unless set
    bool oddChunkFirst = false;      // a LIST chunk of odd size before "fmt "
    bool dataFirst = false;
};

// Low byte first, as RIFF wants: 0xFFFE becomes FE FF. Bits above the lowest 16 are dropped.
void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string Wav(const WavLayout& w, const std::string& samples) {
    std::string fmt;
    // With the extensible form the outer tag is 0xFFFE, and the real one moves into the sub-format
    // further down.
    Put16(fmt, w.extensible ? 0xFFFE : w.tag);
    Put16(fmt, static_cast<uint32_t>(w.channels));
    Put32(fmt, w.rate);
    // Bytes per frame, multiplied before dividing: 16-bit stereo gives 32 / 8 = 4, and 12-bit
    // stereo gives 24 / 8 = 3.
    const uint32_t block = static_cast<uint32_t>(w.channels * w.bits / 8);
    Put32(fmt, w.rate * block);
    Put16(fmt, block);
    Put16(fmt, static_cast<uint32_t>(w.bits));
    if (w.extensible) {
        // Size of what follows in the extension: 2 bytes of valid bits, 4 of speaker mask and a
        // 16-byte sub-format, 22 in total.
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint32_t>(w.bits));
        Put32(fmt, w.channels == 2 ? 0x3 : 0x4);  // front left and right, or front centre
        Put16(fmt, w.tag);
        // These 14 bytes complete the 16-byte sub-format begun by the tag. The explicit length is
        // needed because the literal starts with a zero byte and would otherwise end there.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    // The size written is a separate argument so that a header can claim more or less than the
    // data holds. Padding goes by the real length: the 5-byte LIST chunk is followed by one zero
    // byte that its size does not count, and a reader must step over it to find the next chunk.
    const auto chunk = [&](const char* id, const std::string& data, uint32_t size) {
        body += id;
        Put32(body, size);
        body += data;
        if (data.size() % 2) body.push_back('\0');
    };
    const uint32_t dataSize =
        w.dataSize == 0xFFFFFFFF ? static_cast<uint32_t>(samples.size()) : w.dataSize;
    if (w.oddChunkFirst) chunk("LIST", "INFOx", 5);
    if (w.dataFirst) chunk("data", samples, dataSize);
    chunk("fmt ", fmt, static_cast<uint32_t>(fmt.size()));
    if (!w.dataFirst) chunk("data", samples, dataSize);
    std::string file = "RIFF";
    // Counts everything after this field, "WAVE" included, so the file is 8 bytes longer than the
    // number says.
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// Interleaved stereo samples at full rate: +0.5 on the left, -0.25 on the right, in each format.
std::string Samples(int bits, uint16_t tag, int frames) {
    std::string out;
    for (int i = 0; i < frames; ++i) {
        // Both values are exact in every format used here, so the decoded samples can be compared
        // with a tiny tolerance.
        for (double v : {0.5, -0.25}) {
            if (tag == 3 && bits == 32) {
                const float f = static_cast<float>(v);
                out.append(reinterpret_cast<const char*>(&f), 4);
            } else if (tag == 3) {
                out.append(reinterpret_cast<const char*>(&v), 8);
            } else if (bits == 8) {
                // 8-bit WAVE samples are unsigned with silence at 128: 0.5 becomes 192 and -0.25
                // becomes 96.
                out.push_back(static_cast<char>(static_cast<int>(128 + v * 128)));
            } else {
                // Full scale is 2^(bits-1): at 16 bits 0.5 becomes 16384 and -0.25 becomes -8192.
                // The loop below writes the low byte first, and the unsigned cast makes the shift
                // take plain two's complement bytes from negative values.
                const auto scaled =
                    static_cast<int64_t>(std::llround(v * std::ldexp(1.0, bits - 1)));
                for (int b = 0; b < bits / 8; ++b)
                    out.push_back(
                        static_cast<char>((static_cast<uint64_t>(scaled) >> (8 * b)) & 0xFF));
            }
        }
    }
    return out;
}

class PcmWavTest : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = dir_.Path() / name;
        // The unnamed stream closes at the end of the statement, so the file is complete when the
        // path is returned. Writing the same name again replaces the earlier contents, which the
        // case loops rely on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    test::TempDir dir_{"pcmwav"};
};

TEST_F(PcmWavTest, EveryPlainPcmFormatDecodesToTheSameSamples) {
    struct Case {
        const char* name;
        uint16_t tag;
        int bits;
        bool extensible;
    };
    const Case cases[] = {
        {"8-bit", 1, 8, false},
        {"16-bit", 1, 16, false},
        {"24-bit", 1, 24, false},
        {"32-bit", 1, 32, false},
        {"float", 3, 32, false},
        {"double", 3, 64, false},
        {"16-bit extensible", 1, 16, true},
        {"float extensible", 3, 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            Write("tone.wav", Wav({.tag = c.tag, .bits = c.bits, .extensible = c.extensible},
                                  Samples(c.bits, c.tag, 4800)));
        const auto wav = PcmWav::Read(path);
        ASSERT_TRUE(wav.has_value());
        EXPECT_EQ(wav->FrameCount(), 4800u);
        const auto clip = FfmpegAudioDecoder::DecodeFile(path, "tone", 48000, 2);
        // The source is already 48 kHz stereo, so 4800 frames must come out as exactly 9600
        // samples, with none added or lost by resampling.
        ASSERT_EQ(clip->samples.size(), 9600u);
        // Even indices, so i is a left sample and i + 1 its right partner; 9598 starts the last
        // frame.
        for (size_t i : {size_t{0}, size_t{2000}, size_t{9598}}) {
            EXPECT_NEAR(clip->samples[i], 0.5f, 1e-6f) << i;
            EXPECT_NEAR(clip->samples[i + 1], -0.25f, 1e-6f) << i;
        }
    }
}

TEST_F(PcmWavTest, MonoAtAnotherRateIsResampledToBothSides) {
    std::string mono;
    // One second of the constant 8192 / 32768 = 0.25.
    for (int i = 0; i < 44100; ++i) Put16(mono, static_cast<uint32_t>(static_cast<int16_t>(8192)));
    const std::string path = Write("mono.wav", Wav({.channels = 1, .rate = 44100}, mono));
    const auto clip = FfmpegAudioDecoder::DecodeFile(path, "mono", 48000, 2);
    EXPECT_NEAR(clip->Length(), 1.0, 0.002);
    // Division binds tighter than &, so this halves first and then clears the lowest bit to land
    // on a left sample: a size of 95998 gives 47999, then 47998. The middle is far from the edges,
    // where a resampler may ring.
    const size_t middle = clip->samples.size() / 2 & ~size_t{1};
    EXPECT_NEAR(clip->samples[middle], 0.25f, 1e-3f);  // at its full level, not 3 dB down
    EXPECT_NEAR(clip->samples[middle + 1], clip->samples[middle], 1e-6f);
}

TEST_F(PcmWavTest, HeadersAreReadAsWrittenOrLeftToFfmpeg) {
    const std::string frames = Samples(16, 1, 100);  // 400 bytes
    struct Case {
        const char* name;
        std::string bytes;
        long frames;  // -1: not read here
    };
    // A frame is 4 bytes, so a size of 398 holds 99 whole frames and the last 2 bytes are dropped,
    // while a size past the end is held to the 400 bytes present. The cut at 30 bytes leaves 20
    // bytes up to the format chunk's data and 10 of its 16 bytes.
    const Case cases[] = {
        {"a chunk of odd size before the format", Wav({.oddChunkFirst = true}, frames), 100},
        {"a data size past the end (written while streaming)",
         Wav({.dataSize = 0x7FFFFFF0}, frames), 100},
        {"a data size that cuts a frame", Wav({.dataSize = 398}, frames), 99},
        {"no samples", Wav({}, ""), 0},
        {"compressed (A-law)", Wav({.tag = 6, .bits = 8}, std::string(200, '\x55')), -1},
        {"data before the format", Wav({.dataFirst = true}, frames), -1},
        {"12-bit samples", Wav({.bits = 12}, frames), -1},
        {"not RIFF", "RF64" + Wav({}, frames).substr(4), -1},
        {"cut inside the header", Wav({}, frames).substr(0, 30), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wav = PcmWav::Read(Write("case.wav", c.bytes));
        // Tested before the cast below, which would turn -1 into a huge count.
        if (c.frames < 0) {
            EXPECT_FALSE(wav.has_value());
        } else {
            ASSERT_TRUE(wav.has_value());
            EXPECT_EQ(wav->FrameCount(), static_cast<size_t>(c.frames));
        }
    }
    // FFmpeg decodes what is not read here, and a file with no samples fails as it would there.
    const std::string alaw =
        Write("alaw.wav", Wav({.tag = 6, .bits = 8}, std::string(9600, '\x55')));
    // A-law takes one byte per sample, so 9600 bytes are 4800 stereo frames, or 0.1 s.
    EXPECT_NEAR(FfmpegAudioDecoder::DecodeFile(alaw, "alaw", 48000, 2)->Length(), 0.1, 0.002);
    // Read accepts such a file with a frame count of 0, as the table shows; DecodeFile must turn
    // it into an error that names the path.
    const std::string empty = Write("empty.wav", Wav({}, ""));
    try {
        FfmpegAudioDecoder::DecodeFile(empty, "empty", 48000, 2);
        // Reached when nothing was thrown; without it a successful decode would pass unnoticed.
        ADD_FAILURE() << "decoded";
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find(empty + ": no audio could be decoded"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace sc
