#include "platform/ffmpeg/FfmpegUtil.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/log/Log.h"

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

FormatPtr OpenInput(const std::string& path, const AVIOInterruptCB* interrupt) {
    RouteLogs();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw Failure("out of memory");
    if (interrupt) raw->interrupt_callback = *interrupt;
    // On failure avformat_open_input frees the context itself.
    int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (result < 0) throw Failure(ErrorText(result));
    FormatPtr format(raw);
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
