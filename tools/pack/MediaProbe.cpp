// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/MediaProbe.h"

#include <string>

#include "adapters/ffmpeg/FfmpegUtil.h"

namespace sc::pack {

// Opens a media file through FFmpeg and boils its streams down to the container name, the length,
// the first usable video stream and whether there is sound. A failed open comes out as a
// ProbeError with the same message, so callers need not know the adapter's exception.
MediaInfo ProbeMedia(const std::string& path) {
    ffmpeg::FormatPtr format;
    try {
        // "file:" keeps a name from being taken for another protocol.
        format = ffmpeg::OpenInput("file:" + path);
    } catch (const ffmpeg::Failure& e) {
        throw ProbeError(e.what());
    }
    MediaInfo info;
    info.container = format->iformat ? format->iformat->name : "";
    // FFmpeg counts the duration in AV_TIME_BASE units, microseconds, so 2500000 becomes 2.5. An
    // unknown duration is negative and leaves 0.
    if (format->duration > 0) info.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& stream = *format->streams[i];
        const AVCodecParameters& p = *stream.codecpar;
        // A stream this FFmpeg build has no decoder for counts as absent: it sets neither flag.
        if (avcodec_find_decoder(p.codec_id) == nullptr) continue;
        if (p.codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC) && !info.hasVideo && p.width > 0 &&
            p.height > 0) {
            info.hasVideo = true;
            info.videoCodec = avcodec_get_name(p.codec_id);
            info.width = p.width;
            info.height = p.height;
        } else if (p.codec_type == AVMEDIA_TYPE_AUDIO) {
            info.hasAudio = true;
        }
    }
    // A picture opens as a one-frame video: it is no clip.
    const std::string& name = info.container;
    if (name == "image2" || (name.size() > 5 && name.ends_with("_pipe"))) info.hasVideo = false;
    return info;
}

}  // namespace sc::pack
