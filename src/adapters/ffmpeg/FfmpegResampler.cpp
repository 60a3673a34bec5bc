// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegResampler.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include "adapters/ffmpeg/FfmpegUtil.h"

namespace sc {

// Converts audio through one libswresample context that is built only when a frame arrives.
// Convert hands each frame to Configure, which keeps the context while layout, format and rate
// equal those of the last build and replaces it otherwise. Frames must come in stream order, with
// a null frame last to fetch the tail. A null swr_ means that nothing is configured, and Convert
// and Reset both accept that.
FfmpegResampler::FfmpegResampler(int outRate, int outChannels)
    : outRate_(outRate), outChannels_(outChannels) {}

FfmpegResampler::~FfmpegResampler() {
    swr_free(&swr_);
    av_channel_layout_uninit(&inLayout_);
}

void FfmpegResampler::Configure(const AVFrame& frame) {
    AVChannelLayout in{};
    // Two channels without a stated order are taken as stereo; a frame that gives no channel count
    // is taken as mono.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0) {
        av_channel_layout_default(
            &in, frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : 1);
    } else {
        av_channel_layout_copy(&in, &frame.ch_layout);
    }
    if (swr_ && inFormat_ == frame.format && inRate_ == frame.sample_rate &&
        av_channel_layout_compare(&in, &inLayout_) == 0) {
        av_channel_layout_uninit(&in);
        return;
    }
    swr_free(&swr_);
    AVChannelLayout out{};
    av_channel_layout_default(&out, outChannels_);
    int result = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, outRate_, &in,
                                     static_cast<AVSampleFormat>(frame.format), frame.sample_rate,
                                     0, nullptr);
    av_channel_layout_uninit(&out);
    if (result >= 0 && in.nb_channels == 1 && outChannels_ == 2) {
        // A mono sound is heard at its full level on both sides, not 3 dB down.
        const double matrix[2] = {1.0, 1.0};
        // The matrix takes effect only if it is set before swr_init.
        result = swr_set_matrix(swr_, matrix, 1);
    }
    if (result >= 0) result = swr_init(swr_);
    if (result < 0) {
        av_channel_layout_uninit(&in);
        swr_free(&swr_);
        throw ffmpeg::Failure("cannot convert the audio: " + ffmpeg::ErrorText(result));
    }
    av_channel_layout_uninit(&inLayout_);
    // This plain struct copy hands over whatever `in` owns, so `in` must not be uninitialised
    // after it.
    inLayout_ = in;
    inFormat_ = frame.format;
    inRate_ = frame.sample_rate;
}

void FfmpegResampler::Convert(const AVFrame* frame, std::vector<float>& out) {
    if (frame) Configure(*frame);
    if (!swr_) return;
    const int inSamples = frame ? frame->nb_samples : 0;
    // An upper bound, counting samples held back earlier; the last resize trims `out` to what was
    // produced.
    const int capacity = swr_get_out_samples(swr_, inSamples);
    if (capacity <= 0) return;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(capacity) * static_cast<size_t>(outChannels_));
    auto* target = reinterpret_cast<uint8_t*>(out.data() + start);
    const int produced =
        swr_convert(swr_, &target, capacity,
                    frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inSamples);
    if (produced < 0) {
        out.resize(start);
        throw ffmpeg::Failure("cannot convert the audio: " + ffmpeg::ErrorText(produced));
    }
    out.resize(start + static_cast<size_t>(produced) * static_cast<size_t>(outChannels_));
}

void FfmpegResampler::Reset() {
    if (!swr_) return;
    swr_close(swr_);
    // If this fails, the freed context makes the next frame configure a new one.
    if (swr_init(swr_) < 0) swr_free(&swr_);
}

}  // namespace sc
