// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegVideoDecoder.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>

#include "adapters/ffmpeg/FfmpegResampler.h"
#include "adapters/ffmpeg/FfmpegUtil.h"
#include "base/Log.h"

namespace sc {

namespace {

// Frames whose buffers the worker allocated for a conversion carry this tag in `opaque`, so they
// are reused as they are instead of being unreferenced.
char kConvertedTag;

// The J variant has the same three planes and differs only in its value range, so both can be
// passed on without conversion.
bool IsYuv420p(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// Only the local copy of the pointer is nulled; the caller must forget its own.
void FreeFrame(AVFrame* frame) {
    av_frame_free(&frame);
}

}  // namespace

// The worker's own FFmpeg state; it lives on the worker's stack for the thread's life.
struct FfmpegVideoDecoder::Session {
    ffmpeg::FormatPtr format;
    // An index left at -1 matches no packet, which is how DecodePacket ignores a missing or
    // skipped sound track.
    int videoIndex = -1;
    int audioIndex = -1;
    ffmpeg::CodecPtr video;
    ffmpeg::CodecPtr audio;
    std::unique_ptr<FfmpegResampler> resampler;
    // A raw pointer because sws_getCachedContext may free the old context and return another one.
    SwsContext* sws = nullptr;
    ffmpeg::PacketPtr packet = ffmpeg::AllocPacket();
    ffmpeg::FramePtr decoded = ffmpeg::AllocFrame();
    ffmpeg::FramePtr audioFrame = ffmpeg::AllocFrame();
    std::vector<float> audioScratch;
    // Both pools own their frames and belong to the worker alone. A frame leaves them in
    // MakeOutput, passes through queue_ to the main thread, and comes back by way of returned_ and
    // CollectReturned.
    std::vector<AVFrame*> shells;     // unreferenced frames, ready to take a decoded picture
    std::vector<AVFrame*> converted;  // frames with their own yuv420p buffers

    double videoTimeBase = 0;
    double audioTimeBase = 0;
    // Subtracted from picture and sound timestamps alike, so that clip time starts at 0 and both
    // stay in step; SeekTo adds it back.
    double origin = 0;  // the video stream's start, in seconds
    double frameDuration = 0;
    // The value of serial_ when the worker last took up a seek; PushFrame refuses pictures whose
    // serial is out of date.
    uint64_t serial = 0;
    // Set by SeekTo and cleared by the first frame that reaches the target, separately for
    // pictures and sound.
    std::optional<double> skipVideoUntil;
    std::optional<double> skipAudioUntil;
    // True from the start, so the first sound of the clip sets the audio stream's position just as
    // the first one after a seek does.
    bool audioNeedsReset = true;
    // Where the previous sound frame ended; it stands in for a missing timestamp.
    double audioNext = 0;
    double lastPts = 0;
    bool anyPts = false;
    bool atEnd = false;

    ~Session() {
        sws_freeContext(sws);
        for (AVFrame* f : shells) FreeFrame(f);
        for (AVFrame* f : converted) FreeFrame(f);
    }
};

// The thread starts last because Run reads audio_ and options_ without a lock; they must be
// complete by then and are not reassigned later.
FfmpegVideoDecoder::FfmpegVideoDecoder(std::string path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {
    if (options_.audioSystem) {
        // 0.5 s at 48000 Hz asks for 24000 frames.
        const auto frames =
            static_cast<size_t>(options_.audioBufferSeconds * options_.audioSystem->SampleRate());
        audio_ = options_.audioSystem->CreateStream(frames);
    }
    thread_ = std::thread([this] { Run(); });
}

// Setting quit_ under the lock keeps the worker from missing it between testing its condition and
// going to sleep. interrupt_ ends a read that blocks inside FFmpeg. The frame lists are freed only
// after the join, when no other thread can touch them. Frames still held by the caller are not in
// these lists, so they must be released before this runs.
FfmpegVideoDecoder::~FfmpegVideoDecoder() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    interrupt_ = true;
    workerCv_.notify_all();
    thread_.join();
    for (const Queued& q : queue_) FreeFrame(q.frame);
    for (AVFrame* f : returned_) FreeFrame(f);
}

// FFmpeg calls this on the worker during blocking input; a nonzero result aborts the operation. It
// takes no lock.
int FfmpegVideoDecoder::Interrupted(void* self) {
    return static_cast<FfmpegVideoDecoder*>(self)->interrupt_.load() ? 1 : 0;
}

// ---- main thread -----------------------------------------------------------------------------

FfmpegVideoDecoder::State FfmpegVideoDecoder::GetState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::string FfmpegVideoDecoder::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Filled in at the end of Open, which is before the first picture makes the state Ready.
FfmpegVideoDecoder::Info FfmpegVideoDecoder::GetInfo() const {
    std::lock_guard lock(mutex_);
    return info_;
}

// Returns on success, on failure and at the deadline alike, so the caller has to look at the state
// afterwards. Opening ends only with the first queued picture or with a failure.
void FfmpegVideoDecoder::WaitOpened(Deadline deadline) {
    std::unique_lock lock(mutex_);
    mainWaiting_ = true;
    mainCv_.wait_until(lock, deadline, [&] { return state_ != State::Opening; });
    mainWaiting_ = false;
}

// The caller holds mutex_. Waking the worker only at the refill level lets it decode in batches
// instead of once for each picture taken.
void FfmpegVideoDecoder::WakeWorkerForRoom() {
    if (workerWaiting_ && queue_.size() <= RefillLevel()) workerCv_.notify_one();
}

// Takes the oldest picture whatever its time, or null if none is queued. The caller owns it until
// it calls Release.
AVFrame* FfmpegVideoDecoder::TakeFirst() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return nullptr;
    AVFrame* frame = queue_.front().frame;
    queue_.pop_front();
    WakeWorkerForRoom();
    return frame;
}

// Gives the newest picture that is due and recycles those it overtakes. With pictures at 0.00,
// 0.04 and 0.08 and a time of 0.05, the first is dropped, the second returned and the third stays
// queued. The frame is null when none is due.
FfmpegVideoDecoder::Due FfmpegVideoDecoder::TakeDue(double time,
                                                    const std::optional<Deadline>& waitUntil) {
    std::unique_lock lock(mutex_);
    const double limit = time + kTimeEpsilon;
    auto dropLate = [&] {
        // The front goes only if its successor is due too, so the last due picture is never
        // dropped here.
        while (queue_.size() >= 2 && queue_[1].pts <= limit) {
            returned_.push_back(queue_.front().frame);
            queue_.pop_front();
        }
        WakeWorkerForRoom();
    };
    // Once the last queued picture lies beyond the limit, later ones cannot be due either, as they
    // arrive in rising time order.
    auto certain = [&] {
        return state_ == State::Failed || ended_ || (!queue_.empty() && queue_.back().pts > limit);
    };
    dropLate();
    Due due;
    if (waitUntil && !certain()) {
        // Nothing to show yet: wait for a whole batch (a full queue), or the end, or for a worker
        // that waits for room once the answer is there.
        mainWaiting_ = true;
        // Dropping late pictures inside the condition makes room while waiting; otherwise a queue
        // full of overdue pictures would end the wait too early. `late` is set only if the
        // deadline passes with the condition still unmet.
        due.late = !mainCv_.wait_until(lock, *waitUntil, [&] {
            dropLate();
            return state_ == State::Failed || ended_ || QueueFull() ||
                   (workerWaiting_ && certain());
        });
        mainWaiting_ = false;
    }
    // After dropLate the front may still lie in the future; it then stays for a later call.
    if (!queue_.empty() && queue_.front().pts <= limit) {
        due.frame = queue_.front().frame;
        queue_.pop_front();
        WakeWorkerForRoom();
    }
    due.endTime = endTime_;
    due.ended = ended_ && queue_.empty() && !seekPending_ && time >= endTime_ - kTimeEpsilon;
    return due;
}

// Only queues the frame; the worker unreferences or reuses it on its next round. Null is accepted.
void FfmpegVideoDecoder::Release(AVFrame* frame) {
    if (!frame) return;
    std::lock_guard lock(mutex_);
    returned_.push_back(frame);
}

// Returns at once and leaves the work to the worker. If a second seek comes before the first is
// taken up, only the later target is used. Queued pictures belong to the old position and go back
// for reuse.
void FfmpegVideoDecoder::Seek(double time) {
    std::lock_guard lock(mutex_);
    seekPending_ = true;
    seekTarget_ = time;
    ++serial_;
    ended_ = false;
    for (const Queued& q : queue_) returned_.push_back(q.frame);
    queue_.clear();
    workerCv_.notify_all();
}

uint64_t FfmpegVideoDecoder::Serial() const {
    std::lock_guard lock(mutex_);
    return serial_;
}

void FfmpegVideoDecoder::SetAudioPaused(bool paused) {
    // audio_ is set once in the constructor, so no lock is needed; it is null when no audio system
    // was given.
    if (audio_) audio_->SetPaused(paused);
}

void FfmpegVideoDecoder::SetAudioVolume(float volume) {
    if (audio_) audio_->SetVolume(volume);
}

// Empty until Open has published a usable sound track. hasAudio can be true only if audio_ exists,
// which makes the unguarded call below valid; the lock is released before that call.
std::optional<IAudioStream::ClockReading> FfmpegVideoDecoder::AudioClock() const {
    {
        std::lock_guard lock(mutex_);
        if (!info_.hasAudio) return std::nullopt;
    }
    return audio_->Clock();
}

// ---- worker ----------------------------------------------------------------------------------

void FfmpegVideoDecoder::Run() {
    std::unique_ptr<Session> session;
    try {
        // Inside the try because creating a Session allocates a packet and frames, which can
        // throw.
        session = std::make_unique<Session>();
        Open(*session);
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        state_ = State::Failed;
        error_ = path_ + ": " + e.what();
        mainCv_.notify_all();
        return;
    }
    DecodeLoop(*session);
}

// Runs on the worker and throws if there is no usable picture stream. Info is gathered in a local
// copy and published in one step at the end, so a reader never sees it half filled.
void FfmpegVideoDecoder::Open(Session& s) {
    const AVIOInterruptCB interrupt{&FfmpegVideoDecoder::Interrupted, this};
    s.format = ffmpeg::OpenInput(path_, &interrupt);
    AVFormatContext* format = s.format.get();
    s.videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.videoIndex < 0) throw ffmpeg::Failure("no video stream");
    AVStream* stream = format->streams[s.videoIndex];
    s.video = ffmpeg::OpenDecoder(*stream, options_.threads);
    if (s.video->width <= 0 || s.video->height <= 0) throw ffmpeg::Failure("no picture size");

    Info info;
    info.width = s.video->width;
    info.height = s.video->height;
    const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
    // A stream that does not say its rate is timed at 25 frames per second.
    info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    s.frameDuration = 1.0 / info.frameRate;
    s.videoTimeBase = av_q2d(stream->time_base);
    // A start of 126000 in units of 1/90000 s gives an origin of 1.4 s.
    s.origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * s.videoTimeBase : 0.0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        info.duration = stream->duration * s.videoTimeBase;
    } else if (format->duration > 0) {
        info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    }
    // Without a count from the container it is estimated: 10.01 s at 29.97 frames per second is
    // 299.9997, rounded to 300.
    info.frameCount = stream->nb_frames > 0
                          ? static_cast<uint64_t>(stream->nb_frames)
                          : static_cast<uint64_t>(std::llround(info.duration * info.frameRate));

    if (audio_) {
        // Naming the video stream as related makes FFmpeg prefer sound from the same program.
        s.audioIndex =
            av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, s.videoIndex, nullptr, 0);
        if (s.audioIndex >= 0) {
            // Sound is optional: a decoder that cannot be opened costs the track, not the clip.
            try {
                s.audio = ffmpeg::OpenDecoder(*format->streams[s.audioIndex], 1);
                s.audioTimeBase = av_q2d(format->streams[s.audioIndex]->time_base);
                s.resampler = std::make_unique<FfmpegResampler>(options_.audioSystem->SampleRate(),
                                                                kMixChannels);
            } catch (const ffmpeg::Failure& e) {
                log::Warn("{}: the sound track is skipped ({})", path_, e.what());
                s.audio.reset();
                s.audioIndex = -1;
            }
        }
    }
    info.hasAudio = s.audio != nullptr;
    // av_read_frame then passes over the packets of streams nobody decodes.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != s.videoIndex && static_cast<int>(i) != s.audioIndex) {
            format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    std::lock_guard lock(mutex_);
    info_ = info;
}

// The caller holds mutex_. Converted frames keep their buffers for the next conversion; the others
// give their picture back to the decoder and remain as empty shells.
void FfmpegVideoDecoder::CollectReturned(Session& s) {
    for (AVFrame* frame : returned_) {
        if (frame->opaque == &kConvertedTag) {
            s.converted.push_back(frame);
        } else {
            av_frame_unref(frame);
            s.shells.push_back(frame);
        }
    }
    returned_.clear();
}

// Handles one seek or one packet per round, so a new seek or the end of the run is noticed between
// packets.
void FfmpegVideoDecoder::DecodeLoop(Session& s) {
    while (true) {
        std::optional<double> seek;
        {
            std::unique_lock lock(mutex_);
            // At the end of the file there is nothing to do until a seek (or the end of the run).
            if (s.atEnd) workerCv_.wait(lock, [&] { return quit_ || seekPending_; });
            if (quit_) return;
            if (seekPending_) {
                seekPending_ = false;
                seek = seekTarget_;
                // Copied under the same lock as the target, so that pictures decoded from here on
                // carry the serial of this very seek.
                s.serial = serial_;
            }
            CollectReturned(s);
        }
        try {
            if (seek) {
                SeekTo(s, *seek);
            } else if (!DecodePacket(s)) {
                return;
            }
        } catch (const std::exception& e) {
            // Pictures already decoded are still shown; the clip ends where decoding stopped.
            av_packet_unref(s.packet.get());
            FinishStream(s, e.what());
        }
    }
}

// False only when the read was interrupted for shutdown. The end of the file returns true, and the
// loop then sleeps until a seek.
bool FfmpegVideoDecoder::DecodePacket(Session& s) {
    const int result = av_read_frame(s.format.get(), s.packet.get());
    if (result < 0) {
        // An interrupted read also reports an error, but it must not be taken for the end of the
        // clip.
        if (interrupt_) return false;
        if (result != AVERROR_EOF) {
            log::Warn("{}: read error ({}); the clip ends here", path_, ffmpeg::ErrorText(result));
        }
        // A null packet makes the decoder give out the pictures it still holds back for
        // reordering.
        avcodec_send_packet(s.video.get(), nullptr);
        ReceiveVideo(s);
        if (s.audio) {
            avcodec_send_packet(s.audio.get(), nullptr);
            ReceiveAudio(s);
        }
        FinishStream(s, "");
        return true;
    }
    if (s.packet->stream_index == s.videoIndex) {
        // A damaged packet is skipped; the decoder recovers at the next picture it can read.
        if (avcodec_send_packet(s.video.get(), s.packet.get()) >= 0) ReceiveVideo(s);
    } else if (s.packet->stream_index == s.audioIndex) {
        if (avcodec_send_packet(s.audio.get(), s.packet.get()) >= 0) ReceiveAudio(s);
    }
    av_packet_unref(s.packet.get());
    return true;
}

// What the end means depends on the state: if no picture was ever queued the clip has failed,
// otherwise it ends normally, even after an error. With a last picture at 9.96 s and 0.04 s per
// frame, the end time is 10.0 s.
void FfmpegVideoDecoder::FinishStream(Session& s, const std::string& failure) {
    s.atEnd = true;
    std::lock_guard lock(mutex_);
    if (state_ == State::Opening) {
        state_ = State::Failed;
        error_ = path_ + ": " + (failure.empty() ? "no picture could be decoded" : failure);
    } else {
        if (!failure.empty()) {
            log::Warn("{}: decoding stopped ({}); the clip ends here", path_, failure);
        }
        ended_ = true;
        endTime_ = s.lastPts + s.frameDuration;
    }
    mainCv_.notify_all();
}

void FfmpegVideoDecoder::SeekTo(Session& s, double target) {
    // With an origin of 1.4 s and units of 1/90000 s, a target of 2.0 s becomes 306000. The
    // backward flag asks for a key frame at or before that point, so the target can be reached by
    // decoding forward.
    const auto timestamp =
        static_cast<int64_t>(std::llround((target + s.origin) / s.videoTimeBase));
    const int result = av_seek_frame(s.format.get(), s.videoIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        // No index to seek by: read again from the start and skip up to the target.
        log::Debug("{}: seek to {:.3f} s failed ({}); decoding from the start", path_, target,
                   ffmpeg::ErrorText(result));
        avformat_seek_file(s.format.get(), -1, INT64_MIN, 0, 0, 0);
    }
    // Drops pictures and references from the old position. It also takes a decoder out of the
    // drained state that the end of the file leaves it in; without it no new packet would be
    // accepted.
    avcodec_flush_buffers(s.video.get());
    if (s.audio) {
        avcodec_flush_buffers(s.audio.get());
        s.resampler->Reset();
    }
    s.skipVideoUntil = target;
    s.skipAudioUntil = target;
    s.audioNeedsReset = true;
    s.atEnd = false;
}

// Turns s.decoded into a yuv420p frame that the caller owns. The usual case moves the references
// without copying a pixel; other formats are converted into a pooled buffer. In both cases
// s.decoded is left empty for the next picture.
AVFrame* FfmpegVideoDecoder::MakeOutput(Session& s) {
    AVFrame* decoded = s.decoded.get();
    if (IsYuv420p(decoded->format)) {
        AVFrame* out = nullptr;
        if (!s.shells.empty()) {
            out = s.shells.back();
            s.shells.pop_back();
        } else {
            out = av_frame_alloc();
            if (!out) throw ffmpeg::Failure("out of memory");
        }
        av_frame_move_ref(out, decoded);
        // The move carries over the decoder's `opaque`; clearing it makes sure CollectReturned
        // sees a plain frame.
        out->opaque = nullptr;
        return out;
    }
    const int w = decoded->width;
    const int h = decoded->height;
    AVFrame* out = nullptr;
    while (!s.converted.empty() && !out) {
        AVFrame* candidate = s.converted.back();
        s.converted.pop_back();
        // Buffers of another size are freed on the way, so a change of picture size clears the
        // pool of old ones.
        if (candidate->width == w && candidate->height == h) {
            out = candidate;
        } else {
            FreeFrame(candidate);
        }
    }
    if (!out) {
        out = av_frame_alloc();
        if (!out) throw ffmpeg::Failure("out of memory");
        out->format = AV_PIX_FMT_YUV420P;
        out->width = w;
        out->height = h;
        if (av_frame_get_buffer(out, 0) < 0) {
            FreeFrame(out);
            throw ffmpeg::Failure("out of memory");
        }
        // Tagged only once it has buffers, since CollectReturned relies on the tag to keep them.
        out->opaque = &kConvertedTag;
    }
    s.sws = sws_getCachedContext(s.sws, w, h, static_cast<AVPixelFormat>(decoded->format), w, h,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.sws) {
        // Goes back to the pool before the throw, as nothing else owns it at this point.
        s.converted.push_back(out);
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(decoded->format));
        throw ffmpeg::Failure(std::string("cannot convert pixel format ") + (name ? name : "?"));
    }
    sws_scale(s.sws, decoded->data, decoded->linesize, 0, h, out->data, out->linesize);
    av_frame_unref(decoded);
    return out;
}

void FfmpegVideoDecoder::ReceiveVideo(Session& s) {
    while (avcodec_receive_frame(s.video.get(), s.decoded.get()) >= 0) {
        const int64_t ts = s.decoded->best_effort_timestamp;
        // With an origin of 1.4 s, timestamp 129600 in units of 1/90000 s becomes 0.04 s. A
        // picture without a timestamp follows the previous one by one frame, and the very first is
        // placed at 0.
        const double pts = ts != AV_NOPTS_VALUE ? ts * s.videoTimeBase - s.origin
                           : s.anyPts           ? s.lastPts + s.frameDuration
                                                : 0.0;
        // Updated for skipped pictures too, so that untimed ones keep counting correctly towards
        // the target.
        s.lastPts = pts;
        s.anyPts = true;
        // After a seek, frames that end before the target are decoded only to reach it.
        if (s.skipVideoUntil && pts + s.frameDuration <= *s.skipVideoUntil + kTimeEpsilon) {
            // At 0.04 s per frame and a target of 1.02 s, the picture at 0.96 is skipped, while
            // the one at 1.00 is kept because it is still showing at the target.
            av_frame_unref(s.decoded.get());
            continue;
        }
        s.skipVideoUntil.reset();
        AVFrame* out = MakeOutput(s);
        if (!PushFrame(out, pts, s.serial)) {
            // A seek or the end of the run came first; the frame goes back to the pools.
            std::lock_guard lock(mutex_);
            returned_.push_back(out);
            return;
        }
    }
}

// Takes ownership of the frame only when it returns true. May block while the queue is full.
bool FfmpegVideoDecoder::PushFrame(AVFrame* frame, double pts, uint64_t serial) {
    std::unique_lock lock(mutex_);
    if (QueueFull()) {
        // Decoded far enough ahead: sleep until the main thread has taken half of the queue. A
        // main thread waiting for more may go on with what is there.
        workerWaiting_ = true;
        if (mainWaiting_) mainCv_.notify_all();
        workerCv_.wait(lock,
                       [&] { return quit_ || seekPending_ || queue_.size() <= RefillLevel(); });
        workerWaiting_ = false;
    }
    // Checked after the wait, during which a seek or the end of the run may have made this picture
    // useless.
    if (quit_ || seekPending_ || serial != serial_) return false;
    queue_.push_back({frame, pts});
    // The first picture completes opening; later ones wake a waiting main thread only when they
    // fill the queue.
    if (state_ == State::Opening) {
        state_ = State::Ready;
        mainCv_.notify_all();
    } else if (mainWaiting_ && QueueFull()) {
        mainCv_.notify_all();
    }
    return true;
}

void FfmpegVideoDecoder::ReceiveAudio(Session& s) {
    AVFrame* frame = s.audioFrame.get();
    while (avcodec_receive_frame(s.audio.get(), frame) >= 0) {
        const int64_t ts = frame->best_effort_timestamp;
        const double pts = ts != AV_NOPTS_VALUE ? ts * s.audioTimeBase - s.origin : s.audioNext;
        // 1024 samples at 48000 Hz last about 21.3 ms.
        const double end = pts + (frame->sample_rate > 0
                                      ? static_cast<double>(frame->nb_samples) / frame->sample_rate
                                      : 0.0);
        s.audioNext = end;
        // A frame that straddles the target is kept whole, so the sound may begin slightly before
        // it; Reset below is given the frame's real start.
        if (s.skipAudioUntil && end <= *s.skipAudioUntil) {
            av_frame_unref(frame);
            continue;
        }
        s.skipAudioUntil.reset();
        if (s.audioNeedsReset) {
            audio_->Reset(pts, s.serial);
            s.audioNeedsReset = false;
        }
        // Convert appends, so the previous frame's samples have to go first; the vector keeps its
        // memory for reuse.
        s.audioScratch.clear();
        s.resampler->Convert(frame, s.audioScratch);
        av_frame_unref(frame);
        // A full ring means nobody is listening (no device, or a paused mixer): the rest is
        // dropped rather than holding up the pictures.
        audio_->Push(s.audioScratch.data(), s.audioScratch.size() / kMixChannels);
    }
}

}  // namespace sc
