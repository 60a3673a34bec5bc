// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs the real soundcards binary with arguments and captures its exit code and output.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace sc::test {

struct BinaryRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `locale` ("LANG=ko_KR", ...), when given, are the run's only locale variables.
inline BinaryRun RunSoundCards(const std::vector<std::string>& args, const std::string& workDir,
                               const std::vector<std::string>& locale = {}) {
    std::string cmd =
        "cd " + ShellQuote(workDir) + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";
    if (!locale.empty()) {
        cmd += "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG";
        for (const auto& assignment : locale) cmd += " " + ShellQuote(assignment);
        cmd += " ";
    }
    cmd += ShellQuote(SC_BINARY_PATH);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    const std::string log = workDir + "/run-output.txt";
    cmd += " > " + ShellQuote(log) + " 2>&1";
    BinaryRun run;
    const int status = std::system(cmd.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    run.output = ss.str();
    return run;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Makes the data folder `data` holding the first demo card's clip, as if it had been downloaded.
inline void StoreFirstDemoClip(const std::filesystem::path& data) {
    std::filesystem::create_directories(data);
    std::filesystem::copy_file(
        std::filesystem::path(SC_TEST_CONTENT_DIR) / "bucket/videos/pack1_video_01.mp4",
        data / "pack1_video_01.mp4");
}

}  // namespace sc::test
