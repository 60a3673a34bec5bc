// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegProbe.h"

#include "adapters/ffmpeg/FfmpegUtil.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace sc {
namespace {

// The containers a clip may come in. Probing anything else is refused outright: a captive
// portal's page or a text file must never pass as one of FFmpeg's many loose formats.
constexpr const char* kClipContainers = "mov,matroska,webm,mpegts,avi,flv,ogg,mpeg";

bool HasDecodableVideo(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream* stream = format.streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art
        if (avcodec_find_decoder(stream->codecpar->codec_id) != nullptr) return true;
    }
    return false;
}

}  // namespace

std::string ProbeVideoFile(const std::string& path) {
    ffmpeg::RouteLogs();
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) return "out of memory";
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "format_whitelist", kClipContainers, 0);
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &settings);
    av_dict_free(&settings);
    if (opened < 0) return "not a video container (" + ffmpeg::ErrorText(opened) + ")";
    const ffmpeg::FormatPtr format(raw);
    if (HasDecodableVideo(*format)) return {};
    // Containers without a header (MPEG-TS) name their streams only once packets are read.
    format->probesize = 1 << 20;
    if (avformat_find_stream_info(format.get(), nullptr) >= 0 && HasDecodableVideo(*format)) {
        return {};
    }
    return std::string("no video stream in the ") + format->iformat->name + " container";
}

}  // namespace sc
