// SPDX-License-Identifier: Apache-2.0
#pragma once
// FakeVideoPlayer: an IVideoPlayer whose state the test sets. Prepare only records the request;
// the test says when the clip is prepared (SetPrepared) and when it ends (Finish, which raises the
// end-of-clip event as the real player does on the main thread). Time moves only when set.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ports/Renderer.h"
#include "ports/VideoPlayer.h"

namespace sc::test {

class FakeVideoTexture : public ITexture {
public:
    int Width() const override { return 64; }
    int Height() const override { return 48; }
    PixelFormat Format() const override { return PixelFormat::IYUV; }
    void UpdateYUV(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int) override {}
    void UpdateRGBA(const uint8_t*, int) override {}
};

class FakeVideoPlayer : public IVideoPlayer {
public:
    void SetUrl(const std::string& path) override {
        url = path;
        lastError.clear();
        prepared = false;
        playing = false;
        paused = false;
    }
    const std::string& Url() const override { return url; }
    void Prepare() override { ++prepareCalls; }
    bool IsPrepared() const override { return prepared; }
    void Play() override {
        ++playCalls;
        playing = true;
        paused = false;
    }
    void Pause() override {
        ++pauseCalls;
        if (playing) paused = true;
        playing = false;
    }
    void Stop() override {
        ++stopCalls;
        if (onStop) onStop();
        playing = false;
        paused = false;
        prepared = false;
        time = 0;
    }
    bool IsPlaying() const override { return playing; }
    bool IsPaused() const override { return paused; }

    double Time() const override { return time; }
    void SetTime(double seconds) override { seeks.push_back(seconds); }
    uint64_t FrameCount() const override { return frameCount; }
    float FrameRate() const override { return frameRate; }
    void SetDirectAudioVolume(int track, float volume) override { volumes[track] = volume; }
    float GetDirectAudioVolume(int track) const override {
        auto it = volumes.find(track);
        return it == volumes.end() ? 1.0f : it->second;
    }
    void SetCameraAlpha(float alpha) override { cameraAlpha = alpha; }
    float CameraAlpha() const override { return cameraAlpha; }
    std::shared_ptr<ITexture> Texture() const override { return prepared ? texture : nullptr; }
    std::string LastError() const override { return lastError; }

    // The clip is ready: a texture exists from now on.
    void SetPrepared() { prepared = true; }
    // The clip reached its end: raise the event as the real player does.
    void Finish() {
        playing = false;
        if (loopPointReached) loopPointReached(*this);
    }

    std::string url;
    std::string lastError;  // set by the test: the clip cannot be prepared
    bool prepared = false;
    bool playing = false;
    bool paused = false;
    double time = 0;
    uint64_t frameCount = 300;
    float frameRate = 30;
    float cameraAlpha = 1;
    std::map<int, float> volumes;
    std::vector<double> seeks;
    int prepareCalls = 0;
    int playCalls = 0;
    int pauseCalls = 0;
    int stopCalls = 0;
    std::shared_ptr<ITexture> texture = std::make_shared<FakeVideoTexture>();
    std::function<void()> onStop;  // runs at each Stop, before the state changes
};

class FakeVideoSystem : public IVideoSystem {
public:
    std::shared_ptr<IVideoPlayer> CreatePlayer() override {
        auto player = std::make_shared<FakeVideoPlayer>();
        players.push_back(player);
        return player;
    }
    void Update(double) override {}
    std::vector<std::shared_ptr<FakeVideoPlayer>> players;
};

}  // namespace sc::test
