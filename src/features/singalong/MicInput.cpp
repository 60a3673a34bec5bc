// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/MicInput.h"

#include <exception>
#include <vector>

#include "base/Log.h"
#include "core/AppContext.h"
#include "engine/scene/Runtime.h"
#include "ports/Audio.h"

namespace sc {

// Records a microphone into a clip and plays it on a muted source, so that its spectrum can be
// read. BeginListener starts the recording and then a routine that waits for the first samples
// before playing; Stop ends the wait, the recording and the playback. The handle of that routine
// is the state they share, and at most one wait is kept going.
MicInput::MicInput(IMicrophone* microphone, IAudioSystem& audio)
    : audioSource(audio.CreateSource()), microphone_(microphone) {
    audioSource->SetVolume(kMonitorVolume);
    // Heard by the spectrum only: a speaker playing the microphone back would feed back.
    audioSource->SetOutputMuted(true);
    Expose("_AudioSource", [this] { return ViewOf(audioSourceView_, audioSource.get()); });
    Expose("isListening", [this] {
        const std::string device = DeviceAt(0);
        return FieldValue{!device.empty() && microphone_->IsRecording(device)};
    });
    Expose("position", [this] {
        const std::string device = DeviceAt(0);
        return FieldValue{device.empty() ? 0.0
                                         : static_cast<double>(microphone_->GetPosition(device))};
    });
    Expose("isPlaying", [this] { return FieldValue{audioSource->IsPlaying()}; });
    Expose("volume", [this] { return FieldValue{static_cast<double>(audioSource->Volume())}; });
}

MicInput::MicInput(AppContext& context) : MicInput(context.microphone, context.audio) {}

MicInput::~MicInput() = default;

// Asks the port for its list at each call, so an index follows the current devices. The empty
// result also covers a null port, which is why callers may use microphone_ once the name is not
// empty.
std::string MicInput::DeviceAt(int index) const {
    if (!microphone_ || index < 0) return {};
    const std::vector<std::string> devices = microphone_->Devices();
    if (static_cast<size_t>(index) >= devices.size()) return {};
    return devices[static_cast<size_t>(index)];
}

bool MicInput::IsWaitingForSamples() const {
    // The handle is not reset when the routine ends by itself, so the scheduler has to be asked as
    // well.
    return waitRoutine_ != kNoRoutine && GetRuntime().Routines().IsRunning(waitRoutine_);
}

void MicInput::CancelWait() {
    if (waitRoutine_ != kNoRoutine) GetRuntime().Routines().Stop(waitRoutine_);
    waitRoutine_ = kNoRoutine;
}

void MicInput::BeginListener(int index) {
    const std::string device = DeviceAt(index);
    if (device.empty()) return;
    // An earlier wait would otherwise go on beside the new one and could start playback on its
    // own.
    CancelWait();
    std::shared_ptr<AudioClip> clip;
    try {
        clip = microphone_->Start(device, kLoop, kClipLengthSeconds, kSampleRate);
    } catch (const std::exception& e) {
        // A device that cannot be opened is no microphone: the sing-along goes on without a
        // voice, and the reason is logged once, not at every sing.
        if (unavailable_.insert(device).second)
            log::Warn("Microphone {} not started: {}", device, e.what());
        return;
    }
    audioSource->SetClip(std::move(clip));
    waitRoutine_ = GetRuntime().Routines().Start(PlayWhenRecording(device), this);
}

// The name is taken by value because the routine outlives the call that starts it; the copy in the
// routine's frame is what the wait condition refers to.
Routine MicInput::PlayWhenRecording(std::string device) {
    Runtime& runtime = GetRuntime();
    // Started at app time 12.0, the wait gives up at 14.0.
    const double deadline = runtime.Time() + kStartTimeoutSeconds;
    co_await WaitUntil([this, &device, &runtime, deadline] {
        return microphone_->GetPosition(device) >= kStartThresholdSamples ||
               runtime.Time() >= deadline;
    });
    // The wait ends for either of two reasons, so the position decides: samples that arrive just
    // at the deadline still start playback.
    if (microphone_->GetPosition(device) < kStartThresholdSamples) {
        log::Warn("Microphone {} recorded nothing in {} s; its playback is not started", device,
                  kStartTimeoutSeconds);
        co_return;
    }
    audioSource->SetLoop(true);
    audioSource->Play();
}

void MicInput::Stop(int index) {
    const std::string device = DeviceAt(index);
    if (device.empty()) return;
    // The wait goes first, or it could start the source again after the stop below.
    CancelWait();
    microphone_->End(device);
    audioSource->Stop();
}

}  // namespace sc
