// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/WordVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "adapters/ffmpeg/FfmpegAudioDecoder.h"
#include "ports/Audio.h"
#include "tools/pack/ExternalTool.h"

namespace sc::pack {
namespace {

namespace fs = std::filesystem;

// Turns a word into a trimmed, levelled mono WAV file. SpeakWord has espeak-ng write a raw sound
// into the work folder, decodes it at the common rate, passes the samples through Shape and saves
// them with WriteWav. The working files are removed along the way, and failures of the tool or the
// decoder are thrown as ToolError.
constexpr float kSilence = 0.02f;      // below this a sample is silence
constexpr double kKeptSilence = 0.03;  // seconds kept before and after the voice
constexpr float kPeak = 0.9f;
constexpr double kFade = 0.004;  // seconds of fade at both ends

void Put16(std::ofstream& out, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
// Low half first, as WAV numbers are little-endian.
void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xffff));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Trims, then scales, then fades, so the peak is measured on what is kept and the fades end at
// zero. A clip with nothing above the threshold is not trimmed, and an empty one stays empty.
std::vector<float> Shape(std::vector<float> samples, int rate) {
    const auto loud = [](float v) { return std::fabs(v) > kSilence; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first != samples.end()) {
        // base() turns the reverse position into one past the last loud sample, which is the end
        // the range below needs.
        const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
        const long pad = std::lround(kKeptSilence * rate);
        const long from = std::max<long>(0, (first - samples.begin()) - pad);
        const long to =
            std::min<long>(static_cast<long>(samples.size()), (last - samples.begin()) + pad);
        samples = std::vector<float>(samples.begin() + from, samples.begin() + to);
    }
    float top = 0;
    for (float v : samples) top = std::max(top, std::fabs(v));
    if (top > 0)
        for (float& v : samples) v *= kPeak / top;
    // At most half the clip, so the two fades never overlap: at 16000 Hz a fade is 64 samples, but
    // a clip of 100 gets 50.
    const size_t fade = std::min(samples.size() / 2, static_cast<size_t>(kFade * rate));
    for (size_t i = 0; i < fade; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(fade);
        samples[i] *= k;
        samples[samples.size() - 1 - i] *= k;
    }
    return samples;
}

}  // namespace

void WriteWav(const std::string& path, const std::vector<float>& samples, int rate) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError(path + ": cannot write the sound file");
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The bytes after this field: 36 of remaining header plus the data, so 3 samples give 42.
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (float v : samples) {
        // Clamped because a sample beyond full scale would wrap to the opposite sign in 16 bits;
        // 0.9 becomes 29490.
        const long s = std::clamp<long>(std::lround(v * 32767.0), -32768, 32767);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    if (!out) throw ToolError(path + ": cannot write the sound file");
}

void SpeakWord(const std::string& espeak, const std::string& word, const Language& language,
               const std::string& wavPath, const std::string& workFolder) {
    // The working files take their names from the WAV's stem, so calls running together in one
    // work folder need different stems.
    const fs::path stem = fs::path(workFolder) / fs::path(wavPath).stem();
    const std::string textFile = stem.string() + ".txt";
    const std::string raw = stem.string() + ".espeak.wav";
    {
        // The word goes in a file, so that no word is ever read as one of the tool's options.
        std::ofstream text(textFile, std::ios::binary | std::ios::trunc);
        text << word << "\n";
        if (!text) throw ToolError(textFile + ": cannot write");
    }
    const ToolRun run = RunTool({espeak, "-b", "1", "-v", language.voice, "-s", "130", "-p", "62",
                                 "-a", "160", "-w", raw, "-f", textFile});
    std::error_code ignored;
    fs::remove(textFile, ignored);
    // A zero exit code is not enough: the sound file must exist too.
    if (run.exitCode != 0 || !fs::is_regular_file(raw)) {
        fs::remove(raw, ignored);
        throw ToolError("espeak-ng could not speak \"" + word + "\" in " + language.name + ": " +
                        OutputTail(run.output));
    }
    std::shared_ptr<AudioClip> clip;
    try {
        clip = FfmpegAudioDecoder::DecodeFile(raw, "word", kWordSoundRate, 1);
    } catch (const AudioError& e) {
        fs::remove(raw, ignored);
        throw ToolError(std::string("espeak-ng's sound cannot be read: ") + e.what());
    }
    fs::remove(raw, ignored);
    WriteWav(wavPath, Shape(std::move(clip->samples), kWordSoundRate), kWordSoundRate);
}

}  // namespace sc::pack
