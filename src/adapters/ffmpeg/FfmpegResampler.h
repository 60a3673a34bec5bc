// SPDX-License-Identifier: Apache-2.0
#pragma once
// FfmpegResampler: converts decoded audio frames of any layout, format and rate to interleaved
// float at the mixer's rate and channel count (libswresample). It configures itself from the first
// frame and again whenever the input format changes.

extern "C" {
#include <libavutil/frame.h>
}

#include <vector>

struct SwrContext;

namespace sc {

class FfmpegResampler {
public:
    FfmpegResampler(int outRate, int outChannels);
    ~FfmpegResampler();
    FfmpegResampler(const FfmpegResampler&) = delete;
    FfmpegResampler& operator=(const FfmpegResampler&) = delete;

    // Appends the converted samples of `frame` to `out`; a null frame flushes the samples held
    // back for filtering. Throws ffmpeg::Failure.
    void Convert(const AVFrame* frame, std::vector<float>& out);
    // Drops what is held back (after a seek).
    void Reset();

private:
    void Configure(const AVFrame& frame);

    int outRate_;
    int outChannels_;
    SwrContext* swr_ = nullptr;
    AVChannelLayout inLayout_{};
    int inFormat_ = -1;
    int inRate_ = 0;
};

}  // namespace sc
