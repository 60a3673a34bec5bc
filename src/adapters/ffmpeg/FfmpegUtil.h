// SPDX-License-Identifier: Apache-2.0
#pragma once
// Helpers shared by the FFmpeg adapters: owning pointers, error texts, opening a decoder, and
// routing FFmpeg's own messages into our log (at debug level, so they never stand in for the one
// error line an adapter writes).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>
#include <stdexcept>
#include <string>

namespace sc::ffmpeg {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// A failure inside an adapter; its text is the reason only, the caller adds the file.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string ErrorText(int code);

// Installs the log bridge once.
void RouteLogs();

// Opens `path` and reads its stream information. `interrupt` may be null. Throws Failure.
// How much OpenInput learns about the streams before returning.
enum class StreamInfo {
    Read,            // always read ahead for every stream's parameters (a video's frame rate, ...)
    WhenAudioLacks,  // only when the container's header leaves an audio stream's format unknown
};
FormatPtr OpenInput(const std::string& path, const AVIOInterruptCB* interrupt = nullptr,
                    StreamInfo streamInfo = StreamInfo::Read);

// Opens a decoder for `stream` with `threads` decoding threads (0: FFmpeg picks). Throws Failure.
CodecPtr OpenDecoder(const AVStream& stream, int threads);

FramePtr AllocFrame();
PacketPtr AllocPacket();

}  // namespace sc::ffmpeg
