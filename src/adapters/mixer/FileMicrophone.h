// SPDX-License-Identifier: Apache-2.0
#pragma once
// FileMicrophone: a virtual microphone (IMicrophone) that "records" a sound file, for headless
// runs and machines without capture hardware. It has one device, kDeviceName. The file (any
// format the decoder reads) is decoded to mono; Start then fills the clip's ring from the file at
// the pace of Advance(seconds), which the host calls each frame with the clock's delta, so capture
// follows the virtual clock exactly (whole samples, carried across calls), and hands each block
// over through the clip's CaptureCursor as a capture thread would. The file repeats for
// as long as the recording runs: the voice never falls silent part way through a clip. Without
// looping, recording stops when the ring is full. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapters/mixer/MixerAudioSystem.h"
#include "ports/Audio.h"

namespace sc {

class FileMicrophone final : public IMicrophone {
public:
    static constexpr const char* kDeviceName = "File microphone";
    static constexpr int kDefaultRate = 16000;

    // Decodes `path` with `decoder` at `sampleRate`; throws AudioError "PATH: reason" when it
    // cannot.
    FileMicrophone(std::string path, ClipDecoder decoder, int sampleRate = kDefaultRate);

    std::vector<std::string> Devices() const override;
    // Throws AudioError for another device name, or a length or rate that is not positive. A rate
    // other than the decoded one decodes the file again.
    std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                     int rate) override;
    int GetPosition(const std::string& device) const override;
    void End(const std::string& device) override;
    bool IsRecording(const std::string& device) const override;

    // Records `seconds` of the file while a recording runs.
    void Advance(double seconds);

    const std::string& Path() const { return path_; }

private:
    void Decode(int rate);

    std::string path_;
    ClipDecoder decoder_;
    std::shared_ptr<const AudioClip> file_;  // the whole file, mono
    std::shared_ptr<AudioClip> clip_;        // the ring being recorded
    std::shared_ptr<CaptureCursor> cursor_;  // clip_'s hand-over
    bool recording_ = false;
    bool loop_ = true;
    size_t write_ = 0;       // next ring index
    size_t read_ = 0;        // next file index
    double seconds_ = 0;     // recorded time since Start
    uint64_t recorded_ = 0;  // samples recorded since Start
};

}  // namespace sc
