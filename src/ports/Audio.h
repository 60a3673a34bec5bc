// SPDX-License-Identifier: Apache-2.0
#pragma once
// Audio port: decoded clips, audio sources mixed into one output, and microphone capture.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Lifetime.h"
#include "ports/CaptureCursor.h"

namespace sc {

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every source and stream is mixed as interleaved stereo float.
inline constexpr int kMixChannels = 2;

// A decoded clip in the mixer's format: interleaved float samples.
struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> samples;
    // Set on a clip that a capture thread is filling (a microphone's ring): sources play it a
    // short, steady distance behind the writer instead of from a position of their own.
    std::shared_ptr<CaptureCursor> capture;
    double Length() const {
        return channels > 0 && sampleRate > 0
                   ? static_cast<double>(samples.size()) / channels / sampleRate
                   : 0.0;
    }
};

// One playing voice. Main-thread API; the mixer reads it from the audio thread under its own lock.
class IAudioSource : public Lifetime {
public:
    virtual ~IAudioSource() = default;
    virtual void SetClip(std::shared_ptr<const AudioClip> clip) = 0;
    virtual std::shared_ptr<const AudioClip> Clip() const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool Loop() const = 0;
    virtual void Play() = 0;  // from the start
    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual double Time() const = 0;  // playback position in seconds
    // A muted source is not heard but still plays: its time advances and its spectrum is read as
    // if it were heard (the microphone's monitor, so the child does not hear their own voice).
    virtual void SetOutputMuted(bool muted) { (void)muted; }
    // Relative amplitudes of `out.size()` frequency bins (a power of two, 64 to 8192) of the
    // source's latest output on `channel`, rectangular window. All zero when silent. A source on
    // a clip that is being captured reads its newest captured samples instead, as it will play
    // them.
    virtual void GetSpectrumData(std::span<float> out, int channel) const = 0;
};

// A streaming voice, used for a video clip's sound track. A producer thread pushes audio already
// in the mix format (interleaved stereo float at the system's rate) into a bounded ring; the mix
// plays it at the stream's volume while it is not paused. Push never blocks: what does not fit is
// refused and the producer decides. The stream's clock is the start time given to the last Reset
// plus the frames played since, divided by the rate; a player follows it to keep its pictures in
// step with what is heard.
class IAudioStream {
public:
    struct ClockReading {
        double time = 0;        // seconds: start time + consumed / rate
        uint64_t consumed = 0;  // frames played since the last Reset
        uint64_t serial = 0;    // the serial given to the last Reset
        bool started = false;   // Reset has been called at least once
    };

    virtual ~IAudioStream() = default;
    // Producer: appends up to `frames` frames; returns how many were taken.
    virtual size_t Push(const float* interleaved, size_t frames) = 0;
    // Producer: drops what is buffered and restarts the clock at `startTime` (after a seek).
    virtual void Reset(double startTime, uint64_t serial) = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Volume() const = 0;
    virtual ClockReading Clock() const = 0;
    virtual size_t BufferedFrames() const = 0;
    virtual size_t CapacityFrames() const = 0;
};

class IAudioSystem {
public:
    virtual ~IAudioSystem() = default;
    // Decodes a whole file (wav, ogg, mp3, aac, ...) into the mixer's format. Throws AudioError
    // naming the file and the reason. Safe to call from several threads at once.
    virtual std::shared_ptr<AudioClip> DecodeClip(const std::string& path,
                                                  const std::string& name) = 0;
    virtual std::shared_ptr<IAudioSource> CreateSource() = 0;
    // A streaming voice whose ring holds `capacityFrames` frames.
    virtual std::shared_ptr<IAudioStream> CreateStream(size_t capacityFrames) = 0;
    // Headless runs: consume `seconds` of output at the clock's pace. Real devices pull by
    // themselves and ignore this.
    virtual void Advance(double seconds) = 0;
    virtual int SampleRate() const = 0;
};

// Renders `frames` interleaved frames of the mix into `out`; called from an output's own thread.
using AudioRenderFn = std::function<void(float* out, size_t frames)>;

// An output device that pulls the mix from its own thread while it exists.
class IAudioOutputDevice {
public:
    virtual ~IAudioOutputDevice() = default;
    virtual const std::string& DriverName() const = 0;
};

// Microphone capture into a looping clip. The clip's samples are filled from the capture's own
// thread and handed over through the clip's CaptureCursor.
class IMicrophone {
public:
    virtual ~IMicrophone() = default;
    virtual std::vector<std::string> Devices() const = 0;
    // Starts recording into a ring buffer of `lengthSec` seconds at `rate` Hz (mono). The returned
    // clip is filled as capture goes on; a source playing it with looping hears the live voice.
    virtual std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                             int rate) = 0;
    virtual int GetPosition(const std::string& device) const = 0;  // samples recorded, wrapping
    virtual void End(const std::string& device) = 0;
    virtual bool IsRecording(const std::string& device) const = 0;
};

}  // namespace sc
