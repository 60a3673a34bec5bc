#pragma once
// SdlAudioOutput: the SDL audio device (48 kHz stereo float, SDL converts if the hardware wants
// otherwise). Its callback, on SDL's audio thread, pulls the mix straight from the Mixer.
// Destroying it closes the device, after which the callback no longer runs.

#include <cstdint>
#include <memory>
#include <string>

namespace sc {

class Mixer;

class SdlAudioOutput {
public:
    // Opens the default output device and starts it. Throws AudioError when it cannot.
    explicit SdlAudioOutput(std::shared_ptr<Mixer> mixer);
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    const std::string& DriverName() const { return driver_; }

private:
    static void Callback(void* user, uint8_t* stream, int length);

    std::shared_ptr<Mixer> mixer_;
    uint32_t device_ = 0;
    std::string driver_;
};

}  // namespace sc
