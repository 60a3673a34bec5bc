// SPDX-License-Identifier: Apache-2.0
#pragma once
// FfmpegVideoDecoder: the worker thread behind one clip. It opens the file, decodes the pictures
// into a small bounded queue of yuv420p frames (other pixel formats are converted with swscale
// here, never to RGB) and pushes the audio track, resampled, into a mixer stream.
//
// Hand-over: the main thread and the worker share only the fields under `mutex_` (state, info,
// the queue, frames given back, seek and quit requests) and the audio stream, which has the
// mixer's lock. The main thread takes a frame, uploads it and gives it back; the worker reuses
// the buffers. The destructor stops and joins the worker.
//
// Frames cross in batches, so that the two threads seldom wake each other: the worker decodes
// ahead until the queue is full, then sleeps until the main thread has taken half of it; a main
// thread that has to wait for a frame (deterministic runs) sleeps until the queue is full again,
// or the clip has ended. Each side is woken only when what it waits for has come about.

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ports/Audio.h"

namespace sc {

class FfmpegVideoDecoder {
public:
    struct Options {
        int threads = 1;
        size_t queueFrames = 8;
        IAudioSystem* audioSystem = nullptr;  // null: the audio track is left alone
        double audioBufferSeconds = 2.0;
    };
    struct Info {
        int width = 0;
        int height = 0;
        double frameRate = 0;
        uint64_t frameCount = 0;
        double duration = 0;  // seconds, 0 when the file does not say
        bool hasAudio = false;
    };
    enum class State {
        Opening,  // the file is being opened and its first frame decoded
        Ready,    // info is known and the first frame is queued
        Failed,   // Error() says why
    };
    using Deadline = std::chrono::steady_clock::time_point;

    struct Due {
        AVFrame* frame = nullptr;  // the frame to show now; give it back with Release
        bool ended = false;        // every frame has been shown and `time` is past the last one
        double endTime = 0;        // end of the last frame, once known
        bool late = false;         // the wait ran into its time limit
    };

    // Pictures are timed from the video stream's start: its first frame is at 0.
    static constexpr double kTimeEpsilon = 1e-6;

    FfmpegVideoDecoder(std::string path, Options options);
    ~FfmpegVideoDecoder();
    FfmpegVideoDecoder(const FfmpegVideoDecoder&) = delete;
    FfmpegVideoDecoder& operator=(const FfmpegVideoDecoder&) = delete;

    State GetState() const;
    std::string Error() const;  // "PATH: reason"
    Info GetInfo() const;

    // Waits until the state is no longer Opening or the deadline passes.
    void WaitOpened(Deadline deadline);
    // The earliest queued frame whatever its time (the picture shown once prepared).
    AVFrame* TakeFirst();
    // Drops frames that are late at `time` and takes the one due, if any. With `waitUntil`, first
    // waits (up to it) until the answer is certain: a later frame is queued, or the clip ended.
    Due TakeDue(double time, const std::optional<Deadline>& waitUntil);
    void Release(AVFrame* frame);

    // Restarts decoding at `time`; frames queued so far are dropped.
    void Seek(double time);
    // Counts seeks; the audio clock is valid for the current serial only.
    uint64_t Serial() const;

    void SetAudioPaused(bool paused);
    void SetAudioVolume(float volume);
    // The audio track's clock; empty when the clip's sound is not played.
    std::optional<IAudioStream::ClockReading> AudioClock() const;

private:
    struct Queued {
        AVFrame* frame;
        double pts;
    };
    struct Session;

    void Run();
    void Open(Session& s);
    void DecodeLoop(Session& s);
    bool DecodePacket(Session& s);  // false when the run is being ended
    void SeekTo(Session& s, double target);
    void ReceiveVideo(Session& s);
    void ReceiveAudio(Session& s);
    AVFrame* MakeOutput(Session& s);
    bool PushFrame(AVFrame* frame, double pts, uint64_t serial);
    // The end of the pictures, or (before the first one) the failure to open the clip.
    void FinishStream(Session& s, const std::string& failure);
    void CollectReturned(Session& s);
    static int Interrupted(void* self);

    const std::string path_;
    const Options options_;
    std::shared_ptr<IAudioStream> audio_;  // created here, on the main thread

    // The queue level at which a worker waiting for room is woken.
    size_t RefillLevel() const { return options_.queueFrames / 2; }
    bool QueueFull() const { return queue_.size() >= options_.queueFrames; }
    // After the main thread took frames: wakes a worker waiting for room once there is enough.
    void WakeWorkerForRoom();

    mutable std::mutex mutex_;
    std::condition_variable workerCv_;  // the worker waits for room, a seek or the end of the run
    std::condition_variable mainCv_;    // the main thread waits for the open or for frames
    // Guarded by mutex_.
    State state_ = State::Opening;
    std::string error_;
    Info info_;
    std::deque<Queued> queue_;
    std::vector<AVFrame*> returned_;
    bool quit_ = false;
    bool seekPending_ = false;
    double seekTarget_ = 0;
    uint64_t serial_ = 0;
    bool ended_ = false;
    double endTime_ = 0;
    bool workerWaiting_ = false;  // for room in the queue
    bool mainWaiting_ = false;    // for frames

    std::atomic<bool> interrupt_{false};  // read by FFmpeg's I/O inside blocking calls
    std::thread thread_;                  // last: starts once everything above exists
};

}  // namespace sc
