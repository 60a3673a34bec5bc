// SPDX-License-Identifier: Apache-2.0
#include "adapters/mixer/FileMicrophone.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"

namespace sc {

// Copies a decoded mono file into a clip's ring as if it were being captured. Start sets up the
// ring and its cursor, Advance copies the samples due for the elapsed time and publishes the
// running total, and End lets go of both. The file and the ring wrap independently, so their
// lengths need not match.
FileMicrophone::FileMicrophone(std::string path, ClipDecoder decoder, int sampleRate)
    : path_(std::move(path)), decoder_(std::move(decoder)) {
    if (!decoder_) throw AudioError(path_ + ": no decoder");
    Decode(sampleRate);
}

void FileMicrophone::Decode(int rate) {
    file_ = decoder_(path_, kDeviceName, rate, 1);
}

std::vector<std::string> FileMicrophone::Devices() const {
    return {kDeviceName};
}

std::shared_ptr<AudioClip> FileMicrophone::Start(const std::string& device, bool loop,
                                                 int lengthSec, int rate) {
    if (device != kDeviceName) throw AudioError("No microphone named '" + device + "'");
    if (lengthSec <= 0 || rate <= 0) {
        throw AudioError("Microphone " + device + ": length " + std::to_string(lengthSec) +
                         " s at " + std::to_string(rate) + " Hz");
    }
    // Advance copies samples one for one, so the file has to be at the recording's rate.
    if (file_->sampleRate != rate) Decode(rate);
    clip_ = std::make_shared<AudioClip>();
    clip_->name = "Microphone";
    clip_->sampleRate = rate;
    clip_->channels = 1;
    clip_->samples.assign(static_cast<size_t>(lengthSec) * static_cast<size_t>(rate), 0.0f);
    cursor_ = std::make_shared<CaptureCursor>();
    clip_->capture = cursor_;
    recording_ = true;
    loop_ = loop;
    write_ = 0;
    read_ = 0;
    seconds_ = 0;
    recorded_ = 0;
    log::Info("Microphone recording: {} ({}) at {} Hz", kDeviceName, path_, rate);
    return clip_;
}

void FileMicrophone::Advance(double seconds) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!recording_ || !(seconds > 0) || !std::isfinite(seconds)) return;
    seconds_ += seconds;
    // The running total is rounded, not each step, so errors do not add up: at 16000 Hz, calls of
    // 1/60 s reach 267, 533 and 800 samples, where rounding each call would give 801 after three.
    const auto target = static_cast<uint64_t>(std::llround(seconds_ * clip_->sampleRate));
    std::vector<float>& ring = clip_->samples;
    const std::vector<float>& file = file_->samples;
    const uint64_t before = recorded_;
    // An output device's thread may be reading the ring (a window with a file as microphone).
    cursor_->BeforeWrite();
    while (recorded_ < target) {
        // The decoder never yields an empty file, so `file` has at least one sample.
        const size_t n = static_cast<size_t>(
            std::min<uint64_t>({target - recorded_, ring.size() - write_, file.size() - read_}));
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(read_), n,
                    ring.begin() + static_cast<std::ptrdiff_t>(write_));
        recorded_ += n;
        write_ += n;
        read_ = (read_ + n) % file.size();
        if (write_ == ring.size()) {
            if (!loop_) {
                // write_ stays at the ring's size here, so GetPosition reports the full length
                // after a recording has filled its ring.
                recording_ = false;
                break;
            }
            write_ = 0;
        }
    }
    // Published after the samples are in place; the break above also leads here, so the last part
    // of a full ring is announced too.
    cursor_->Publish(recorded_, static_cast<uint32_t>(recorded_ - before));
}

int FileMicrophone::GetPosition(const std::string& device) const {
    return device == kDeviceName && clip_ ? static_cast<int>(write_) : 0;
}

void FileMicrophone::End(const std::string& device) {
    if (device != kDeviceName) return;
    recording_ = false;
    // Only this object's reference is dropped; whoever still holds the clip keeps the recorded
    // samples.
    clip_.reset();
    cursor_.reset();
    write_ = 0;
}

bool FileMicrophone::IsRecording(const std::string& device) const {
    return device == kDeviceName && recording_;
}

}  // namespace sc
