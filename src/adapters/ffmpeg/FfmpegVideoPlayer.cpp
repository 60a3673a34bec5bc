// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegVideoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Log.h"

namespace sc {

// Plays one clip by polling a decoder worker from Update, which turns the app time or the sound's
// clock into a playback time and takes the frame due then. Show parks that frame in pending_, and
// the texture's draw callback later runs UploadPending, which hands the planes to the texture and
// the frame back to the decoder. A frame must return to the decoder it came from while that
// decoder still exists. Stop, SetUrl and failures all go through Reset, which leaves the player
// unprepared.
FfmpegVideoPlayer::FfmpegVideoPlayer(IRenderer& renderer, IAudioSystem* audio,
                                     const VideoSystemOptions& options)
    : renderer_(renderer), audio_(audio), options_(options) {
    volumes_.fill(1.0f);
}

// The decoder's destructor joins its worker.
FfmpegVideoPlayer::~FfmpegVideoPlayer() {
    // The texture may be drawn after the player is gone: it must not call back into it.
    if (texture_) texture_->UploadWhenDrawn(nullptr);
    if (pending_ && decoder_) decoder_->Release(pending_);
}

// Leaves url_, lastError_ and volumes_ alone, so Play after Stop can reopen the same clip at the
// same volume.
void FfmpegVideoPlayer::Reset() {
    if (pending_) {
        // Whoever still holds the texture keeps the last picture on it.
        try {
            texture_->PrepareToDraw();
        } catch (const RenderError& e) {
            log::Warn("Video {}: the last picture was not uploaded: {}", url_, e.what());
        }
    }
    // The callback captures `this`, and the texture may have other holders, so it is detached
    // before the decoder and our reference go.
    if (texture_) texture_->UploadWhenDrawn(nullptr);
    decoder_.reset();
    texture_.reset();
    info_ = {};
    prepared_ = false;
    playing_ = false;
    paused_ = false;
    ended_ = false;
    clockRunning_ = false;
    frameWanted_ = false;
    waitWarned_ = false;
    time_ = 0;
    lastAudioConsumed_ = 0;
}

void FfmpegVideoPlayer::SetUrl(const std::string& path) {
    Reset();
    url_ = path;
    lastError_.clear();
}

void FfmpegVideoPlayer::StartDecoder() {
    lastError_.clear();
    FfmpegVideoDecoder::Options options;
    options.threads = options_.decodeThreads;
    // A wait in TakeDue is settled by a later frame being queued, so there must be room for the
    // due frame and its successor.
    options.queueFrames = std::max<size_t>(options_.frameQueue, 2);
    options.audioSystem = audio_;
    options.audioBufferSeconds = options_.audioBufferSeconds;
    decoder_ = std::make_unique<FfmpegVideoDecoder>(url_, std::move(options));
    decoder_->SetAudioVolume(volumes_[0]);
}

void FfmpegVideoPlayer::Prepare() {
    // An existing decoder makes this a no-op. After a failure decoder_ is null again, so another
    // call retries the same url_.
    if (url_.empty() || decoder_) return;
    StartDecoder();
}

void FfmpegVideoPlayer::Play() {
    if (url_.empty()) {
        log::Warn("Video player: Play without a clip");
        return;
    }
    if (!decoder_) StartDecoder();
    if (ended_) {
        ended_ = false;
        SeekTo(0);
    }
    if (playing_) return;
    playing_ = true;
    paused_ = false;
    // The next prepared Update anchors the clock anew at time_, so time spent paused or opening is
    // not counted as playback.
    clockRunning_ = false;
}

void FfmpegVideoPlayer::Pause() {
    if (!decoder_) return;
    playing_ = false;
    paused_ = true;
    clockRunning_ = false;
    decoder_->SetAudioPaused(true);
}

void FfmpegVideoPlayer::Stop() {
    Reset();
}

void FfmpegVideoPlayer::SetTime(double seconds) {
    // Before the clip is prepared there is nothing to seek in; SetUrl and Prepare start at 0.
    if (!prepared_ || !std::isfinite(seconds)) return;
    // With a duration of 10, a request for 12 becomes 10. With an unknown duration (0), 12 stays
    // 12. A request for -3 gives 0 either way, as the outer max keeps the upper bound from falling
    // below the lower one, which std::clamp requires.
    double limit = info_.duration > 0 ? info_.duration : seconds;
    SeekTo(std::clamp(seconds, 0.0, std::max(limit, 0.0)));
}

// Moves time_ at once, while the picture follows in a later Update: frameWanted_ makes even a
// paused player ask for it. Stopping the clock forces a new anchor at the new time.
void FfmpegVideoPlayer::SeekTo(double seconds) {
    if (!decoder_) return;
    decoder_->Seek(seconds);
    time_ = seconds;
    ended_ = false;
    clockRunning_ = false;
    frameWanted_ = true;
    lastAudioConsumed_ = 0;
}

void FfmpegVideoPlayer::SetDirectAudioVolume(int track, float volume) {
    if (track < 0 || track >= kMaxAudioTracks) return;
    // NaN is caught first because std::clamp would pass it through. Volumes of tracks other than 0
    // are stored and read back, but do not reach the decoder.
    volumes_[static_cast<size_t>(track)] =
        std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (track == 0 && decoder_) decoder_->SetAudioVolume(volumes_[0]);
}

float FfmpegVideoPlayer::GetDirectAudioVolume(int track) const {
    if (track < 0 || track >= kMaxAudioTracks) return 0.0f;
    return volumes_[static_cast<size_t>(track)];
}

// Each call starts a new time limit, so an Update that waits both for the open and for a frame can
// take up to twice waitTimeoutSeconds. Without a deadline Update does not wait.
std::optional<FfmpegVideoDecoder::Deadline> FfmpegVideoPlayer::WaitDeadline() const {
    if (!options_.deterministic) return std::nullopt;
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(options_.waitTimeoutSeconds));
}

// Reset destroys the decoder and drops the texture, so a caller has to return without using
// either.
void FfmpegVideoPlayer::Fail(const std::string& error) {
    Reset();
    lastError_ = error;
    log::Error("Cannot play video {}", error);
}

bool FfmpegVideoPlayer::FinishPrepare() {
    info_ = decoder_->GetInfo();
    try {
        texture_ = renderer_.CreateStreamingTexture(info_.width, info_.height, PixelFormat::IYUV);
    } catch (const RenderError& e) {
        Fail(url_ + ": " + e.what());
        return false;
    }
    if (!texture_) {
        Fail(url_ + ": no texture for the pictures");
        return false;
    }
    Show(decoder_->TakeFirst());
    prepared_ = true;
    log::Debug("Video {} prepared: {}x{}, {} frames at {} fps{}", url_, info_.width, info_.height,
               info_.frameCount, info_.frameRate, info_.hasAudio ? ", with sound" : "");
    return true;
}

// Takes over `frame`; null keeps the current picture. Needs texture_ and decoder_ to be set.
void FfmpegVideoPlayer::Show(AVFrame* frame) {
    if (!frame) return;
    if (frame->width != texture_->Width() || frame->height != texture_->Height()) {
        // The stream changed its picture size: a texture of the new size takes over.
        std::shared_ptr<ITexture> resized;
        try {
            resized =
                renderer_.CreateStreamingTexture(frame->width, frame->height, PixelFormat::IYUV);
        } catch (...) {
            // The frame is not in pending_ yet, so nobody else would give it back when the
            // exception leaves.
            decoder_->Release(frame);
            throw;
        }
        texture_->UploadWhenDrawn(nullptr);
        texture_ = std::move(resized);
    }
    if (pending_) decoder_->Release(pending_);  // never drawn: no upload
    pending_ = frame;
    texture_->UploadWhenDrawn([this] { UploadPending(); });
}

void FfmpegVideoPlayer::UploadPending() {
    AVFrame* frame = pending_;
    if (!frame || !texture_) return;
    // Cleared before the upload, so that another drawing neither uploads nor releases the same
    // frame again; GiveBack releases it on every way out, exceptions included.
    pending_ = nullptr;
    struct GiveBack {
        FfmpegVideoDecoder& decoder;
        AVFrame* frame;
        ~GiveBack() { decoder.Release(frame); }
    } giveBack{*decoder_, frame};
    if (frame->width != texture_->Width() || frame->height != texture_->Height()) return;
    texture_->UpdateYUV(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                        frame->data[2], frame->linesize[2]);
}

void FfmpegVideoPlayer::Update(double now) {
    if (!decoder_) return;
    if (!prepared_) {
        if (auto deadline = WaitDeadline()) decoder_->WaitOpened(*deadline);
        switch (decoder_->GetState()) {
            case FfmpegVideoDecoder::State::Opening:
                if (options_.deterministic && !waitWarned_) {
                    waitWarned_ = true;
                    log::Warn("Video {} is still opening after {} s", url_,
                              options_.waitTimeoutSeconds);
                }
                return;
            case FfmpegVideoDecoder::State::Failed:
                Fail(decoder_->Error());
                return;
            case FfmpegVideoDecoder::State::Ready:
                if (!FinishPrepare()) return;
                break;
        }
    }

    if (playing_) {
        if (!clockRunning_) {
            clockRunning_ = true;
            anchorTime_ = time_;
            anchorNow_ = now;
            decoder_->SetAudioPaused(false);
        }
        // Anchored at 2.0 s when `now` was 100.0, a `now` of 100.5 gives 2.5 s.
        double t = anchorTime_ + (now - anchorNow_);
        if (!options_.deterministic) {
            // While the sound is being heard, its clock leads; between the device's pulls (and
            // when the sound is over or unheard) the app time carries on from the last reading.
            auto clock = decoder_->AudioClock();
            // The serial rejects readings from before a seek. An unchanged consumed count means
            // the reading is no newer than the last one; using it again would hold the picture
            // still, so the time computed from the anchor stands.
            if (clock && clock->started && clock->serial == decoder_->Serial() &&
                clock->consumed != lastAudioConsumed_) {
                lastAudioConsumed_ = clock->consumed;
                t = clock->time;
                anchorTime_ = t;
                anchorNow_ = now;
            }
        }
        time_ = std::max(t, 0.0);
        frameWanted_ = true;
    }
    if (!frameWanted_) return;

    const auto due = decoder_->TakeDue(time_, WaitDeadline());
    // waitWarned_ is shared with the warning about opening, so a clip logs at most one of the two
    // until Reset.
    if (due.late && !waitWarned_) {
        waitWarned_ = true;
        log::Warn("Video {}: the picture at {:.3f} s took more than {} s to decode", url_, time_,
                  options_.waitTimeoutSeconds);
    }
    Show(due.frame);
    if (!playing_) {
        // A seek while paused: keep asking until the picture at the new time has arrived.
        if (due.frame || due.ended) frameWanted_ = false;
        return;
    }
    if (due.ended) {
        playing_ = false;
        ended_ = true;
        clockRunning_ = false;
        frameWanted_ = false;
        time_ = due.endTime;
        decoder_->SetAudioPaused(true);
        // Comes last, with the state already settled, because the handler may call Play, Stop or
        // SetUrl on this player.
        if (loopPointReached) loopPointReached(*this);
    }
}

}  // namespace sc
