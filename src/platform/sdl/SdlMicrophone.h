#pragma once
// SdlMicrophone: microphone capture (IMicrophone) on SDL capture devices. Start opens the named
// device for mono float at the asked rate (SDL converts from whatever the hardware gives) and its
// callback, on SDL's audio thread, writes into the clip's ring of lengthSec * rate samples. The
// recording position is handed to the main thread through an atomic; every other call is main
// thread only. Without looping, recording stops when the ring is full (the position stays there).
//
// The port shares one clip between recorder and player, so the capture thread writes samples that
// the mixer's thread may be reading (an unsynchronised overlap on single floats: a reader sees an
// old or a new sample). The buffer is never resized or freed while a device records into it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace sc {

class SdlMicrophone final : public IMicrophone {
public:
    static constexpr int kDefaultBlockSamples = 512;

    // Initialises SDL's audio subsystem; throws AudioError when it cannot. The devices deliver
    // `blockSamples` samples per callback.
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
        uint32_t deviceId = 0;
        bool loop = true;
        size_t write = 0;  // audio thread only
        std::atomic<int> position{0};
        std::atomic<bool> recording{false};
    };
    static void Callback(void* user, uint8_t* stream, int length);

    int blockSamples_;
    std::map<std::string, std::unique_ptr<Capture>> captures_;
};

}  // namespace sc
