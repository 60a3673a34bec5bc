// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/PcmWav.h"

#include <array>
#include <cstring>
#include <fstream>

namespace sc {
namespace {

// Walks the chunks of a RIFF WAVE file and returns its sample bytes together with the layout
// needed to interpret them. Read checks the twelve-byte file header and then goes from chunk to
// chunk: "fmt " settles the sample type, rate and channels, "data" ends the walk with a result,
// and other chunks are stepped over. The format has to come before the data, because the byte
// count is cut to whole frames with it. A refusal is an empty optional without a reason, and
// samples are stored unconverted.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before its shift: a plain uint8_t promotes to int, where a top
// byte of 128 or more would land in the sign bit.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format GUIDs of PCM and float share these last 14 bytes.
constexpr std::array<uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int kMaxChannels = 8;

}  // namespace

int PcmWav::BytesPerSample() const {
    switch (sample) {
        case Sample::U8:
            return 1;
        case Sample::S16:
            return 2;
        case Sample::S24:
            return 3;
        case Sample::S32:
        case Sample::F32:
            return 4;
        case Sample::F64:
            return 8;
    }
    // Reached only when `sample` holds no listed value. Leaving out a default case lets the
    // compiler warn when a new Sample is not handled.
    return 0;
}

std::optional<PcmWav> PcmWav::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    uint8_t riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), sizeof riff)) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;

    PcmWav wav;
    bool haveFormat = false;
    uint8_t header[8];
    while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
        const uint32_t size = U32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // The fields read below take 16 bytes, and 64 is the size of the buffer, so a larger
            // chunk must be refused before the read.
            if (size < 16 || size > 64) return std::nullopt;
            uint8_t fmt[64];
            if (!in.read(reinterpret_cast<char*>(fmt), size)) return std::nullopt;
            uint16_t tag = U16(fmt);
            const int channels = U16(fmt + 2);
            const uint32_t rate = U32(fmt + 4);
            const int blockAlign = U16(fmt + 12);
            const int bits = U16(fmt + 14);
            // The extensible form keeps the real format tag in the first two bytes of the GUID at
            // offset 24; the other 14 are compared from offset 26. The GUID ends at 40, hence the
            // size check.
            if (tag == kFormatExtensible) {
                if (size < 40 || U16(fmt + 16) < 22) return std::nullopt;
                const int validBits = U16(fmt + 18);
                // Samples narrower than their container, such as 24 valid bits in 32, are refused;
                // zero counts as not stated.
                if (validBits != 0 && validBits != bits) return std::nullopt;
                wav.channelMask = U32(fmt + 20);
                if (std::memcmp(fmt + 26, kGuidTail.data(), kGuidTail.size()) != 0)
                    return std::nullopt;
                tag = U16(fmt + 24);
            }
            if (channels < 1 || channels > kMaxChannels || rate == 0 || rate > 768000)
                return std::nullopt;
            if (tag == kFormatPcm && bits == 8) {
                wav.sample = Sample::U8;
            } else if (tag == kFormatPcm && bits == 16) {
                wav.sample = Sample::S16;
            } else if (tag == kFormatPcm && bits == 24) {
                wav.sample = Sample::S24;
            } else if (tag == kFormatPcm && bits == 32) {
                wav.sample = Sample::S32;
            } else if (tag == kFormatFloat && bits == 32) {
                wav.sample = Sample::F32;
            } else if (tag == kFormatFloat && bits == 64) {
                wav.sample = Sample::F64;
            } else {
                return std::nullopt;
            }
            // Frames must be packed without padding, as FrameCount assumes: stereo S24 needs 2 * 3
            // = 6 bytes, so a block of 8 is refused.
            if (blockAlign != channels * wav.BytesPerSample()) return std::nullopt;
            // A mask that does not name one speaker per channel is dropped, but the file is still
            // accepted.
            if (wav.channelMask != 0 && __builtin_popcountll(wav.channelMask) != channels)
                wav.channelMask = 0;
            wav.channels = channels;
            wav.sampleRate = static_cast<int>(rate);
            haveFormat = true;
            // Chunks start at even offsets, and the pad byte is not counted in the size.
            if (size % 2) in.ignore(1);
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            // A file written while streaming may announce more than it holds: read what is there.
            const auto start = in.tellg();
            in.seekg(0, std::ios::end);
            const auto end = in.tellg();
            if (start < 0 || end < start) return std::nullopt;
            const uint64_t available = static_cast<uint64_t>(end - start);
            uint64_t bytes = std::min<uint64_t>(size, available);
            const uint64_t block = static_cast<uint64_t>(wav.channels) * wav.BytesPerSample();
            // Drops a partial last frame: with stereo S16 a frame is 4 bytes, so 1003 bytes become
            // 1000.
            bytes -= bytes % block;
            wav.data.resize(bytes);
            in.seekg(start);
            if (bytes > 0 && !in.read(reinterpret_cast<char*>(wav.data.data()),
                                      static_cast<std::streamsize>(bytes)))
                return std::nullopt;
            return wav;
        } else {
            // Another chunk (LIST, fact, cue, ...): skipped, with its pad byte.
            in.seekg(static_cast<std::streamoff>(size) + (size % 2), std::ios::cur);
            if (!in) return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace sc
