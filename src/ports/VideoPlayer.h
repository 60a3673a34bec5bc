// SPDX-License-Identifier: Apache-2.0
#pragma once
// Video player port: plays a clip file into a texture. Decoding runs off the main thread; the main
// thread calls IVideoSystem::Update once a frame, which uploads the frame due now and raises
// events.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Lifetime.h"
#include "ports/Renderer.h"

namespace sc {

class IVideoPlayer : public Lifetime {
public:
    virtual ~IVideoPlayer() = default;

    virtual void SetUrl(const std::string& path) = 0;
    virtual const std::string& Url() const = 0;
    virtual void Prepare() = 0;  // asynchronous
    virtual bool IsPrepared() const = 0;
    virtual void Play() = 0;  // prepares first when needed
    virtual void Pause() = 0;
    virtual void Stop() = 0;  // back to the start, releases the decoder
    virtual bool IsPlaying() const = 0;
    virtual bool IsPaused() const = 0;

    virtual double Time() const = 0;
    virtual void SetTime(double seconds) = 0;  // a seek when prepared; ignored otherwise
    virtual uint64_t FrameCount() const = 0;
    virtual float FrameRate() const = 0;
    virtual void SetDirectAudioVolume(int track, float volume) = 0;
    virtual float GetDirectAudioVolume(int track) const = 0;
    virtual void SetCameraAlpha(float alpha) = 0;
    virtual float CameraAlpha() const = 0;

    // The texture the clip is drawn into (null until prepared).
    virtual std::shared_ptr<ITexture> Texture() const = 0;
    // Why the last clip could not be prepared ("" when none failed).
    virtual std::string LastError() const = 0;

    // Raised on the main thread when the clip reaches its end.
    std::function<void(IVideoPlayer&)> loopPointReached;
};

class IVideoSystem {
public:
    virtual ~IVideoSystem() = default;
    virtual std::shared_ptr<IVideoPlayer> CreatePlayer() = 0;
    // Main thread, once a frame, with the app time: uploads due frames and raises events.
    virtual void Update(double now) = 0;
};

}  // namespace sc
