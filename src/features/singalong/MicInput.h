// SPDX-License-Identifier: Apache-2.0
#pragma once
// MicInput: records the first (or any listed) microphone into a looping 10-second clip and plays
// that clip through its own audio source, so the live voice is that source's output and spectrum
// (the visualizer reads it). Recording starts at once; playback starts once the device reports at
// least two recorded samples. The wait runs as a routine, so the frame loop never stalls, and it
// gives up after kStartTimeoutSeconds of app time with a warning.
//
// Monitor level: the source plays at kMonitorVolume (full level). The mixer reads a source's
// spectrum after its volume, and the visualizer's gain and limits are tuned to the unscaled
// read-out, so turning the volume down would flatten the bars. The source's output is muted
// instead: it feeds the spectrum but is not heard, so the speaker never plays the voice back.
//
// With no microphone port, or an index past the device list, BeginListener and Stop do nothing. A
// device that fails to open counts as none: one warning names it, and sing-along goes on silently.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/automation/PartViews.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class IAudioSource;
class IAudioSystem;
class IMicrophone;

class MicInput : public Component {
public:
    static constexpr const char* kTypeName = "MicInput";
    static constexpr bool kLoop = true;
    static constexpr int kClipLengthSeconds = 10;
    static constexpr int kSampleRate = 16000;
    static constexpr int kStartThresholdSamples = 2;
    static constexpr double kStartTimeoutSeconds = 2.0;
    static constexpr float kMonitorVolume = 1.0f;

    // `microphone` may be null (no capture on this platform).
    MicInput(IMicrophone* microphone, IAudioSystem& audio);
    explicit MicInput(AppContext& context);
    ~MicInput() override;

    // The source the microphone clip plays on (the product's `_AudioSource`). It exists from
    // construction, so the scene can hand it to the visualizer before first-frame set-up.
    std::shared_ptr<IAudioSource> audioSource;

    void BeginListener(int index);
    void Stop(int index);

    // True while the start-threshold wait is running.
    bool IsWaitingForSamples() const;

private:
    // The device at `index`, or "" when there is none.
    std::string DeviceAt(int index) const;
    Routine PlayWhenRecording(std::string device);
    void CancelWait();

    IMicrophone* microphone_;
    RoutineId waitRoutine_ = kNoRoutine;
    std::set<std::string> unavailable_;  // devices that failed to open (logged once)
    AudioSourceView audioSourceView_{[this] { return audioSource.get(); }};
};

}  // namespace sc
