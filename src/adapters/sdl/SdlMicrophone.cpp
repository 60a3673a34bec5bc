// SPDX-License-Identifier: Apache-2.0
#include "adapters/sdl/SdlMicrophone.h"

#include <SDL.h>

#include <algorithm>

#include "base/Log.h"

namespace sc {

namespace {
// Keeps one Capture per device name and moves sound from SDL's audio thread into a clip the caller
// shares. Start builds the clip and its cursor, opens the device and unpauses it; from then on
// Callback fills the sample ring and publishes a running total, which GetPosition turns into a
// ring position. SDL holds a raw pointer to the Capture, so a device must be closed before its map
// entry goes, as End and the destructor do.
constexpr int kCapture = 1;
}  // namespace

SdlMicrophone::SdlMicrophone(int blockSamples)
    : blockSamples_(blockSamples > 0 ? blockSamples : kDefaultBlockSamples) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw AudioError(std::string("SDL audio capture: ") + SDL_GetError());
    }
}

SdlMicrophone::~SdlMicrophone() {
    for (auto& [name, capture] : captures_) SDL_CloseAudioDevice(capture->deviceId);
    captures_.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlMicrophone::Devices() const {
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(kCapture);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, kCapture);
        if (name) names.emplace_back(name);
    }
    return names;
}

std::shared_ptr<AudioClip> SdlMicrophone::Start(const std::string& device, bool loop, int lengthSec,
                                                int rate) {
    if (lengthSec <= 0 || rate <= 0) {
        throw AudioError("Microphone " + device + ": length " + std::to_string(lengthSec) +
                         " s at " + std::to_string(rate) + " Hz");
    }
    // Bad arguments have thrown by now and leave a running recording alone; a failed open below
    // does not bring the old one back.
    End(device);
    auto capture = std::make_unique<Capture>();
    capture->clip = std::make_shared<AudioClip>();
    capture->clip->name = "Microphone";
    capture->clip->sampleRate = rate;
    capture->clip->channels = 1;
    // Widened before multiplying, so a long clip cannot overflow int: 10 s at 16000 Hz gives
    // 160000 samples, silent until written.
    capture->clip->samples.assign(static_cast<size_t>(lengthSec) * static_cast<size_t>(rate), 0.0f);
    capture->cursor = std::make_shared<CaptureCursor>();
    capture->clip->capture = capture->cursor;
    capture->loop = loop;
    capture->recording = true;

    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(blockSamples_);
    want.callback = &SdlMicrophone::Callback;
    want.userdata = capture.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts, so the callback always sees mono float at `rate`.
    capture->deviceId = SDL_OpenAudioDevice(device.c_str(), kCapture, &want, &have, 0);
    if (capture->deviceId == 0) {
        throw AudioError("Microphone " + device + ": " + SDL_GetError());
    }
    log::Info("Microphone recording: {} at {} Hz", device, rate);
    std::shared_ptr<AudioClip> clip = capture->clip;
    Capture* started = capture.get();
    captures_[device] = std::move(capture);
    // SDL opens devices paused, so no callback runs until the capture is in the map.
    SDL_PauseAudioDevice(started->deviceId, 0);
    return clip;
}

void SdlMicrophone::Callback(void* user, uint8_t* stream, int length) {
    auto* capture = static_cast<Capture*>(user);
    // Relaxed is enough: the flag is set before the device opens and afterwards changed only here.
    // Once a non-looping ring is full, the open device's further blocks are dropped.
    if (!capture->recording.load(std::memory_order_relaxed)) return;
    std::vector<float>& ring = capture->clip->samples;
    const auto* in = reinterpret_cast<const float*>(stream);
    const size_t count = static_cast<size_t>(length) / sizeof(float);
    const uint64_t size = ring.size();
    // Without looping, only what still fits is kept.
    const size_t keep = capture->loop ? count
                                      : static_cast<size_t>(std::min<uint64_t>(
                                            count, size - std::min(capture->written, size)));
    capture->cursor->BeforeWrite();
    // At most two copies unless a block outgrows the ring: with 16000 samples, 15872 written and
    // 256 arriving, 128 go to the end and 128 to the start. Without looping, only the first 128
    // are kept.
    for (size_t done = 0; done < keep;) {
        const size_t at = static_cast<size_t>(capture->written % size);
        const size_t n = std::min(keep - done, ring.size() - at);
        std::copy(in + done, in + done + n, ring.begin() + static_cast<std::ptrdiff_t>(at));
        done += n;
        capture->written += n;
    }
    capture->cursor->Publish(capture->written, static_cast<uint32_t>(count));
    if (!capture->loop && capture->written >= size) {
        // Stored after Publish, so a thread that sees recording end through IsRecording also sees
        // the final count.
        capture->recording.store(false, std::memory_order_release);
    }
}

int SdlMicrophone::GetPosition(const std::string& device) const {
    auto it = captures_.find(device);
    if (it == captures_.end()) return 0;
    const Capture& capture = *it->second;
    const uint64_t written = capture.cursor->Written();
    const uint64_t size = capture.clip->samples.size();
    if (!capture.loop) return static_cast<int>(std::min(written, size));
    // A looping position wraps: 16128 written into 16000 samples gives 128.
    return static_cast<int>(written % size);
}

void SdlMicrophone::End(const std::string& device) {
    auto it = captures_.find(device);
    if (it == captures_.end()) return;
    // Closing waits for a running callback, so the capture can go right after.
    SDL_CloseAudioDevice(it->second->deviceId);
    // The caller's shared pointer keeps the clip and its samples alive.
    captures_.erase(it);
}

bool SdlMicrophone::IsRecording(const std::string& device) const {
    auto it = captures_.find(device);
    return it != captures_.end() && it->second->recording.load(std::memory_order_acquire);
}

}  // namespace sc
