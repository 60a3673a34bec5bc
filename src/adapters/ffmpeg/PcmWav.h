// SPDX-License-Identifier: Apache-2.0
#pragma once
// PcmWav: reads a RIFF WAVE file of plain PCM samples (8-bit unsigned; 16, 24 or 32-bit signed;
// 32 or 64-bit float; WAVE_FORMAT_EXTENSIBLE with a PCM or float sub-format) directly, without
// probing it the way a general demuxer must. Anything else (compressed formats, RF64, a damaged
// header) is not read here, and the caller decodes the file in the general way.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sc {

struct PcmWav {
    enum class Sample { U8, S16, S24, S32, F32, F64 };
    Sample sample = Sample::S16;
    int sampleRate = 0;
    int channels = 0;
    uint64_t channelMask = 0;   // speaker positions from the extensible header; 0 when none
    std::vector<uint8_t> data;  // interleaved frames, as stored (little-endian)

    int BytesPerSample() const;
    size_t FrameCount() const {
        return channels > 0 ? data.size() / (static_cast<size_t>(channels) * BytesPerSample()) : 0;
    }

    // The file's samples when it is a plain PCM WAVE file; empty otherwise (also when it cannot
    // be read: the general decoder then reports why).
    static std::optional<PcmWav> Read(const std::string& path);
};

}  // namespace sc
