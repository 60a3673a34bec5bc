// SPDX-License-Identifier: Apache-2.0
#pragma once
// FfmpegVideoPlayer: IVideoPlayer on FFmpeg. Every method runs on the main thread; decoding runs on
// an FfmpegVideoDecoder worker, and FfmpegVideoSystem::Update calls Update(now) once a frame.
//
// - SetUrl always resets (unprepared, time 0, no texture). Prepare starts the worker; the IYUV
//   streaming texture is created inside Update, on the main thread, once the first frame is
//   decoded, and from then on IsPrepared holds. Play prepares first when needed.
// - Stop releases the worker and the texture and returns to time 0, unprepared.
// - SetTime seeks when prepared and is ignored otherwise.
// - Playback time starts counting at the first Update after Play (or after the prepare that Play
//   waited for). It follows the clip's sound while the mixer is consuming it, and otherwise the
//   `now` given to Update; in deterministic mode it follows `now` only, so a 3 s clip played from
//   frame F raises its end at frame F + 180 when `now` advances 1/60 s a frame.
// - At the end, playback stops on the last picture and loopPointReached is raised once, inside
//   Update. Play afterwards starts again from the beginning.
// - A clip that cannot be opened or decoded never becomes prepared: LastError says
//   "FILE: reason" and one error line is logged.
// - The picture due is uploaded only when the texture is about to be drawn (see
//   ITexture::UploadWhenDrawn): a newer picture replaces one that was never drawn, so pictures
//   nobody sees (a hidden movie surface, frames between two drawn ones, headless runs) cost no
//   upload. Stop and SetUrl upload a picture still waiting, so the texture ends on it.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "adapters/ffmpeg/FfmpegVideoDecoder.h"
#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "ports/VideoPlayer.h"

namespace sc {

class FfmpegVideoPlayer final : public IVideoPlayer {
public:
    FfmpegVideoPlayer(IRenderer& renderer, IAudioSystem* audio, const VideoSystemOptions& options);
    ~FfmpegVideoPlayer() override;

    void SetUrl(const std::string& path) override;
    const std::string& Url() const override { return url_; }
    void Prepare() override;
    bool IsPrepared() const override { return prepared_; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override { return prepared_ && playing_; }
    bool IsPaused() const override { return paused_; }

    double Time() const override { return time_; }
    void SetTime(double seconds) override;
    uint64_t FrameCount() const override { return prepared_ ? info_.frameCount : 0; }
    float FrameRate() const override {
        return prepared_ ? static_cast<float>(info_.frameRate) : 0.0f;
    }
    void SetDirectAudioVolume(int track, float volume) override;
    float GetDirectAudioVolume(int track) const override;
    void SetCameraAlpha(float alpha) override { cameraAlpha_ = alpha; }
    float CameraAlpha() const override { return cameraAlpha_; }

    std::shared_ptr<ITexture> Texture() const override { return texture_; }
    std::string LastError() const override { return lastError_; }

    // Main thread, once a frame (FfmpegVideoSystem::Update).
    void Update(double now);

    static constexpr int kMaxAudioTracks = 8;

private:
    void Reset();
    void StartDecoder();
    bool FinishPrepare();
    void Fail(const std::string& error);
    void SeekTo(double seconds);
    // Makes `frame` the picture the texture shows from its next drawing on.
    void Show(AVFrame* frame);
    void UploadPending();
    std::optional<FfmpegVideoDecoder::Deadline> WaitDeadline() const;

    IRenderer& renderer_;
    IAudioSystem* audio_;
    VideoSystemOptions options_;

    std::string url_;
    std::unique_ptr<FfmpegVideoDecoder> decoder_;
    FfmpegVideoDecoder::Info info_;
    std::shared_ptr<ITexture> texture_;
    AVFrame* pending_ = nullptr;  // the picture waiting for the texture's next drawing
    std::string lastError_;

    bool prepared_ = false;
    bool playing_ = false;  // asked to play; IsPlaying also needs prepared_
    bool paused_ = false;
    bool ended_ = false;
    bool clockRunning_ = false;
    bool frameWanted_ = false;  // show the picture at time_ at the next Update (after a seek)
    bool waitWarned_ = false;
    double time_ = 0;
    double anchorTime_ = 0;  // playback time at anchorNow_
    double anchorNow_ = 0;
    uint64_t lastAudioConsumed_ = 0;
    std::array<float, kMaxAudioTracks> volumes_{};
    float cameraAlpha_ = 1.0f;
};

}  // namespace sc
