// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegAudioDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

#include "adapters/ffmpeg/FfmpegResampler.h"
#include "adapters/ffmpeg/FfmpegUtil.h"
#include "adapters/ffmpeg/PcmWav.h"

namespace sc {

namespace {

// Frames handed to the resampler at a time when a PCM WAVE file is read directly.
constexpr size_t kWavChunkFrames = 16384;

// Gives back the room reserved beyond the samples when it is worth a copy of them all.
void ShrinkIfLoose(std::vector<float>& samples) {
    if (samples.capacity() - samples.size() > samples.size() / 64 + 16384) samples.shrink_to_fit();
}

AVSampleFormat SampleFormat(PcmWav::Sample sample) {
    switch (sample) {
        case PcmWav::Sample::U8:
            return AV_SAMPLE_FMT_U8;
        case PcmWav::Sample::S16:
            return AV_SAMPLE_FMT_S16;
        case PcmWav::Sample::S24:  // widened to 32 bits below
        case PcmWav::Sample::S32:
            return AV_SAMPLE_FMT_S32;
        case PcmWav::Sample::F32:
            return AV_SAMPLE_FMT_FLT;
        case PcmWav::Sample::F64:
            return AV_SAMPLE_FMT_DBL;
    }
    return AV_SAMPLE_FMT_NONE;
}

// The samples of a plain PCM WAVE file, resampled like any decoded audio.
void ConvertWav(const PcmWav& wav, int sampleRate, int channels, std::vector<float>& out) {
    FfmpegResampler resampler(sampleRate, channels);
    ffmpeg::FramePtr frame = ffmpeg::AllocFrame();
    frame->format = SampleFormat(wav.sample);
    frame->sample_rate = wav.sampleRate;
    if (wav.channelMask == 0 ||
        av_channel_layout_from_mask(&frame->ch_layout, wav.channelMask) < 0) {
        av_channel_layout_default(&frame->ch_layout, wav.channels);
    }
    const size_t frames = wav.FrameCount();
    out.reserve(
        static_cast<size_t>(static_cast<double>(frames) * sampleRate / wav.sampleRate * channels) +
        4096);
    const size_t inBlock = static_cast<size_t>(wav.channels) * wav.BytesPerSample();
    std::vector<int32_t> widened;
    for (size_t at = 0; at < frames; at += kWavChunkFrames) {
        const size_t n = std::min(kWavChunkFrames, frames - at);
        const uint8_t* bytes = wav.data.data() + at * inBlock;
        if (wav.sample == PcmWav::Sample::S24) {
            widened.resize(n * static_cast<size_t>(wav.channels));
            for (size_t i = 0; i < widened.size(); ++i, bytes += 3) {
                widened[i] = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 8) |
                                                  (static_cast<uint32_t>(bytes[1]) << 16) |
                                                  (static_cast<uint32_t>(bytes[2]) << 24));
            }
            bytes = reinterpret_cast<const uint8_t*>(widened.data());
        }
        // The frame only points at the samples; it owns no buffer.
        frame->data[0] = const_cast<uint8_t*>(bytes);
        frame->extended_data = frame->data;
        frame->nb_samples = static_cast<int>(n);
        resampler.Convert(frame.get(), out);
    }
    frame->data[0] = nullptr;
    resampler.Convert(nullptr, out);
}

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
    // Most sounds are plain PCM WAVE files, whose header says everything: read them directly.
    if (std::optional<PcmWav> wav = PcmWav::Read(path)) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->sampleRate = sampleRate;
        clip->channels = channels;
        ConvertWav(*wav, sampleRate, channels, clip->samples);
        if (clip->samples.empty()) throw ffmpeg::Failure("no audio could be decoded");
        ShrinkIfLoose(clip->samples);
        return clip;
    }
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
