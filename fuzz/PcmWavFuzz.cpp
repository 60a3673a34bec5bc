// SPDX-License-Identifier: Apache-2.0
// WAVE files read directly (the sounds at start-up), on arbitrary bytes: a file is read or left
// to the general decoder, and one that is read has a usable layout and whole frames no larger
// than the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adapters/ffmpeg/PcmWav.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = (sc::fuzz::ScratchDir() / "sound.wav").string();
    sc::fuzz::WriteFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
    const auto wav = sc::PcmWav::Read(file);
    if (!wav) return 0;
    const int bytes = wav->BytesPerSample();
    if (wav->channels < 1 || wav->channels > 8 || wav->sampleRate <= 0 || bytes <= 0)
        sc::fuzz::Broken("a layout that cannot be played");
    const size_t frame = static_cast<size_t>(wav->channels) * static_cast<size_t>(bytes);
    if (wav->data.size() % frame != 0) sc::fuzz::Broken("a part of a frame");
    if (wav->data.size() > size) sc::fuzz::Broken("more samples than the file holds");
    if (wav->FrameCount() * frame != wav->data.size()) sc::fuzz::Broken("frames miscounted");
    return 0;
}
