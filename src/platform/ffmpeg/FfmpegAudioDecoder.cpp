#include "platform/ffmpeg/FfmpegAudioDecoder.h"

#include "platform/ffmpeg/FfmpegResampler.h"
#include "platform/ffmpeg/FfmpegUtil.h"

namespace sc {

namespace {

// Moves every frame the decoder has ready through the resampler.
void Drain(AVCodecContext& codec, AVFrame& frame, FfmpegResampler& resampler,
           std::vector<float>& out) {
    while (avcodec_receive_frame(&codec, &frame) >= 0) {
        resampler.Convert(&frame, out);
        av_frame_unref(&frame);
    }
}

std::shared_ptr<AudioClip> Decode(const std::string& path, const std::string& name, int sampleRate,
                                  int channels) {
    ffmpeg::FormatPtr format = ffmpeg::OpenInput(path, nullptr, ffmpeg::StreamInfo::WhenAudioLacks);
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) throw ffmpeg::Failure("no audio stream");
    ffmpeg::CodecPtr codec = ffmpeg::OpenDecoder(*format->streams[index], 1);

    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    FfmpegResampler resampler(sampleRate, channels);
    ffmpeg::PacketPtr packet = ffmpeg::AllocPacket();
    ffmpeg::FramePtr frame = ffmpeg::AllocFrame();

    // Reserve from the container's duration to avoid repeated growth on long files.
    if (format->duration > 0) {
        const double seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        clip->samples.reserve(static_cast<size_t>(seconds * sampleRate * channels * 1.05) + 4096);
    }
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // A damaged packet is skipped; the rest of the file still decodes.
            if (avcodec_send_packet(codec.get(), packet.get()) >= 0) {
                Drain(*codec, *frame, resampler, clip->samples);
            }
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    Drain(*codec, *frame, resampler, clip->samples);
    resampler.Convert(nullptr, clip->samples);
    if (clip->samples.empty()) throw ffmpeg::Failure("no audio could be decoded");
    clip->samples.shrink_to_fit();
    return clip;
}

}  // namespace

std::shared_ptr<AudioClip> FfmpegAudioDecoder::DecodeFile(const std::string& path,
                                                          const std::string& name, int sampleRate,
                                                          int channels) {
    try {
        return Decode(path, name, sampleRate, channels);
    } catch (const ffmpeg::Failure& e) {
        throw AudioError(path + ": " + e.what());
    }
}

}  // namespace sc
