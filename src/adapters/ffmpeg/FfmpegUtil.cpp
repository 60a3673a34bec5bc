// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegUtil.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/Log.h"

namespace sc::ffmpeg {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) {
        std::snprintf(text, sizeof text, "FFmpeg error %d", code);
    }
    return text;
}

namespace {

void LogCallback(void* object, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char line[1024];
    int prefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(object, level, format, copy, line, sizeof line, &prefix);
    va_end(copy);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) log::Debug("ffmpeg: {}", text);
}

}  // namespace

void RouteLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&LogCallback); });
}

namespace {

constexpr int64_t kSoundProbeBytes = 2048;

// Whether the container's header already gave an audio stream's codec, rate and channels.
bool HeaderDescribesAudio(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVCodecParameters& p = *format.streams[i]->codecpar;
        if (p.codec_type == AVMEDIA_TYPE_AUDIO && p.codec_id != AV_CODEC_ID_NONE &&
            p.sample_rate > 0 && p.ch_layout.nb_channels > 0)
            return true;
    }
    return false;
}

}  // namespace

FormatPtr OpenInput(const std::string& path, const AVIOInterruptCB* interrupt,
                    StreamInfo streamInfo) {
    RouteLogs();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw Failure("out of memory");
    if (interrupt) raw->interrupt_callback = *interrupt;
    // On failure avformat_open_input frees the context itself.
    int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (result < 0) throw Failure(ErrorText(result));
    FormatPtr format(raw);
    // Reading ahead decodes packets of every stream; for a short sound whose header says all that
    // decoding needs, it is most of the cost of opening it.
    if (streamInfo == StreamInfo::WhenAudioLacks) {
        if (HeaderDescribesAudio(*format)) return format;
        // A sound's first packets say what it is; reading on (by default up to 5 MB) would decode
        // much of a short file twice.
        format->probesize = kSoundProbeBytes;
    }
    result = avformat_find_stream_info(format.get(), nullptr);
    if (result < 0) throw Failure(ErrorText(result));
    return format;
}

CodecPtr OpenDecoder(const AVStream& stream, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
        throw Failure(std::string("no decoder for ") + avcodec_get_name(stream.codecpar->codec_id));
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context) throw Failure("out of memory");
    int result = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (result < 0) throw Failure(ErrorText(result));
    context->pkt_timebase = stream.time_base;
    context->thread_count = threads;
    result = avcodec_open2(context.get(), codec, nullptr);
    if (result < 0) throw Failure(ErrorText(result));
    return context;
}

FramePtr AllocFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw Failure("out of memory");
    return frame;
}

PacketPtr AllocPacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw Failure("out of memory");
    return packet;
}

}  // namespace sc::ffmpeg
