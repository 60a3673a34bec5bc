// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/MediaFixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

namespace sc::test {

namespace fs = std::filesystem;

namespace {

// Bump when a recipe changes, so an old cache is not reused.
constexpr const char* kCacheName = "soundcards-media-fixtures-3";

// N is the frame number, so 3 s at 30 fps gives N = 0..89 and luma 0..178, which stays within 8
// bits and makes every picture different. The factor 2 must stay equal to the one in CounterLuma,
// and chroma 128 is neutral grey.
const char* const kCounter =
    "-f lavfi -i \"color=c=black:s=64x48:r=30:d=3,format=yuv420p,geq=lum='2*N':cb=128:cr=128\"";
const char* const kSine = "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=3\"";

// Each value is the part of the command between the common ffmpeg flags and the output name.
// truncated.mp4, cut.mp4 and text.mp4 have no entry because Make builds them itself.
const std::map<std::string, std::string>& Recipes() {
    static const std::map<std::string, std::string> recipes = {
        {"tone.wav",
         "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1\" -ac 1 -c:a pcm_s16le"},
        {"tone.ogg",
         "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=1\" -af "
         "\"pan=stereo|c0=c0|c1=c0\" -c:a libvorbis"},
        {"tone.mp3",
         "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=1\" -af "
         "\"pan=stereo|c0=c0|c1=c0\" -c:a libmp3lame"},
        {"tone.m4a",
         "-f lavfi -i \"sine=frequency=440:sample_rate=48000:duration=1\" -af "
         "\"pan=stereo|c0=c0|c1=c0\" -c:a aac"},
        {"counter.mp4", std::string(kCounter) + " -c:v libx264 -qp 0 -g 30 -pix_fmt yuv420p"},
        {"counter-sound.mp4", std::string(kCounter) + " " + kSine +
                                  " -c:v libx264 -qp 0 -g 30 -pix_fmt yuv420p -c:a aac -af "
                                  "\"pan=stereo|c0=c0|c1=c0\" -shortest"},
        {"counter-444.mp4", std::string(kCounter) + " -c:v libx264 -qp 0 -g 30 -pix_fmt yuv444p"},
        {"counter-faststart.mp4",
         std::string(kCounter) + " -c:v libx264 -qp 0 -g 30 -pix_fmt yuv420p -movflags +faststart"},
        {"small.mp4",
         "-f lavfi -i \"testsrc=size=96x64:rate=25:duration=2\" -c:v libx264 -g 25 -pix_fmt "
         "yuv420p"},
    };
    return recipes;
}

// Can be called for every fixture: create_directories does nothing when the folder is already
// there.
fs::path CacheDir() {
    fs::path dir = fs::temp_directory_path() / kCacheName;
    fs::create_directories(dir);
    return dir;
}

// A name in the same folder with the same extension (ffmpeg picks the format by it).
fs::path TempName(const fs::path& target) {
    // The process id keeps parallel test processes off each other's half-written files: process 41
    // making counter.mp4 writes .tmp-41-counter.mp4.
    return target.parent_path() /
           (".tmp-" + std::to_string(::getpid()) + "-" + target.filename().string());
}

// The command goes through the shell, which is why filter expressions and the output path carry
// quotes. A non-zero status, as when ffmpeg is not installed, throws before Make reaches its
// rename.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("fixture command failed: " + command);
    }
}

void Make(const std::string& name, const fs::path& target) {
    const fs::path temp = TempName(target);
    if (name == "truncated.mp4" || name == "cut.mp4") {
        // Asks for the whole clip first, making it if needed. The recursion stops there, since
        // both sources are ordinary recipes.
        const std::string source =
            MediaFixture(name == "cut.mp4" ? "counter-faststart.mp4" : "counter.mp4");
        std::ifstream in(source, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        // Integer division drops an odd byte: 1001 bytes leave 500. The unnamed stream closes at
        // the end of the statement, so the bytes are written out before the rename.
        std::ofstream(temp, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    } else if (name == "text.mp4") {
        std::ofstream(temp) << "This is a plain text file, not a video.\n";
    } else {
        auto recipe = Recipes().find(name);
        if (recipe == Recipes().end()) throw std::invalid_argument("unknown media fixture " + name);
        Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + recipe->second + " \"" +
            temp.string() + "\"");
    }
    fs::rename(temp, target);
}

}  // namespace

std::string MediaFixture(const std::string& name) {
    const fs::path target = CacheDir() / name;
    // The name alone decides: a file that exists is returned without looking at its contents or
    // its recipe.
    if (!fs::exists(target)) Make(name, target);
    return target.string();
}

}  // namespace sc::test
