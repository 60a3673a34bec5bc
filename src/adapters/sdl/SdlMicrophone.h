// SPDX-License-Identifier: Apache-2.0
#pragma once
// SdlMicrophone: microphone capture (IMicrophone) on SDL capture devices. Start opens the named
// device for mono float at the asked rate (SDL converts from whatever the hardware gives) in
// blocks of `blockSamples` (256 at 16 kHz: 16 ms), and its callback, on SDL's audio thread, writes
// each block into the clip's ring of lengthSec * rate samples. The clip's CaptureCursor hands the
// written count to the threads that read the ring (the mixer's, and the main thread's spectrum
// read-out) with release and acquire order, and orders each block after their acknowledged reads.
// GetPosition derives from the same count. Every other call is main thread only. Without looping,
// recording stops when the ring is full (the position stays there). The ring is never resized or
// freed while a device records into it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ports/Audio.h"

namespace sc {

class SdlMicrophone final : public IMicrophone {
public:
    static constexpr int kDefaultBlockSamples = 256;

    // Initialises SDL's audio subsystem; throws AudioError when it cannot (no audio driver).
    explicit SdlMicrophone(int blockSamples = kDefaultBlockSamples);
    ~SdlMicrophone() override;
    SdlMicrophone(const SdlMicrophone&) = delete;
    SdlMicrophone& operator=(const SdlMicrophone&) = delete;

    std::vector<std::string> Devices() const override;
    // Restarts a device that is already recording. Throws AudioError naming the device when it
    // cannot be opened, or when the length or rate is not positive.
    std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                     int rate) override;
    int GetPosition(const std::string& device) const override;
    void End(const std::string& device) override;
    bool IsRecording(const std::string& device) const override;

private:
    struct Capture {
        std::shared_ptr<AudioClip> clip;
        std::shared_ptr<CaptureCursor> cursor;
        uint32_t deviceId = 0;
        bool loop = true;
        uint64_t written = 0;  // audio thread only; published through `cursor`
        std::atomic<bool> recording{false};
    };
    static void Callback(void* user, uint8_t* stream, int length);

    int blockSamples_;
    std::map<std::string, std::unique_ptr<Capture>> captures_;
};

}  // namespace sc
