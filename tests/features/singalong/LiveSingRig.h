// SPDX-License-Identifier: Apache-2.0
#pragma once
// LiveSingRig: the sing-along's voice path on SDL's real audio threads. SDL's disk driver reads a
// file of raw samples as the capture device (at the pace of its blocks) and writes the output to a
// file, so capture and output run on their own threads as they would on a device. The rig's
// thread is the main thread: it runs frames of a real-clock runtime at 60 per second with the
// microphone input and the visualizer on it. The latency benchmark and the live tests use it.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapters/mixer/MixerAudioSystem.h"
#include "adapters/mixer/ScopedEnv.h"
#include "adapters/sdl/SdlMicrophone.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/MicInput.h"
#include "features/singalong/VisualizerScript.h"
#include "host/AudioComposition.h"

namespace sc::test {

class LiveSingRig {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = MicInput::kSampleRate;
    static constexpr double kFramePeriod = 1.0 / 60;

    // `voice`: the capture device's samples (mono, 16 kHz), written as raw floats into `dir`.
    // `output` (optional) opens the output device instead of SDL's, e.g. to watch what it renders.
    LiveSingRig(const std::filesystem::path& dir, const std::vector<float>& voice, int blockSamples,
                OutputOpener output = nullptr)
        : input_(dir / "capture.raw"),
          driver_("SDL_AUDIODRIVER", "disk"),
          inFile_("SDL_DISKAUDIOFILEIN", input_.c_str()),
          outFile_("SDL_DISKAUDIOFILE", (dir / "output.raw").c_str()) {
        {
            std::ofstream out(input_, std::ios::binary);
            out.write(reinterpret_cast<const char*>(voice.data()),
                      static_cast<std::streamsize>(voice.size() * sizeof(float)));
        }
        if (output) {
            audio = std::make_unique<MixerAudioSystem>(FfmpegClipDecoder(), output);
        } else {
            audio = CreateAudioSystem(AudioOutputKind::Device);
        }
        microphone = std::make_unique<SdlMicrophone>(blockSamples);
        runtime = std::make_unique<Runtime>(
            RuntimeOptions{.timeSource = TimeSource::Real, .fixedStep = 0.02});
        Node& root = runtime->CreateRoot("canvas");
        root.AddCanvas();
        Node& bar = root.CreateChild("bar");
        bar.AddImage();
        bar.SetActive(false);
        mic = &root.CreateChild("mic").AddComponent<MicInput>(microphone.get(), *audio);
        visualizer = &root.CreateChild("visualizer").AddComponent<VisualizerScript>();
        visualizer->audioSource = mic->audioSource.get();
        visualizer->barTemplate = &bar;
        visualizer->canvas = root.canvas.get();
        Frame();
    }
    ~LiveSingRig() {
        // The scene goes first (its source plays on the mixer), then capture, then output.
        runtime.reset();
        microphone.reset();
        audio.reset();
    }
    LiveSingRig(const LiveSingRig&) = delete;
    LiveSingRig& operator=(const LiveSingRig&) = delete;

    bool OnDiskDriver() const {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver && std::string(driver) == "disk" &&
               audio->OutputKind() == AudioOutputKind::Device && !microphone->Devices().empty();
    }

    // Waits for the next frame's time, calling `poll` about every 50 us meanwhile, then runs
    // the frame with the measured delta.
    void Frame(const std::function<void()>& poll = nullptr) {
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(kFramePeriod));
        if (next_ == Clock::time_point{}) next_ = Clock::now();
        next_ += period;
        for (;;) {
            if (poll) poll();
            if (Clock::now() >= next_) break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const auto now = Clock::now();
        const double delta = last_ == Clock::time_point{}
                                 ? kFramePeriod
                                 : std::chrono::duration<double>(now - last_).count();
        last_ = now;
        runtime->RunFrame(delta);
    }

    // Samples the capture device has delivered so far.
    int Captured() const { return microphone->GetPosition(microphone->Devices()[0]); }
    float BarHeight(int bar) const {
        return visualizer->candles[static_cast<size_t>(bar)]->sizeDelta.y;
    }

    std::unique_ptr<MixerAudioSystem> audio;
    std::unique_ptr<SdlMicrophone> microphone;
    std::unique_ptr<Runtime> runtime;
    MicInput* mic = nullptr;
    VisualizerScript* visualizer = nullptr;

private:
    std::string input_;
    ScopedEnv driver_;
    ScopedEnv inFile_;
    ScopedEnv outFile_;
    Clock::time_point next_{};
    Clock::time_point last_{};
};

}  // namespace sc::test
