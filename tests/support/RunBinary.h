// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs the real soundcards binary with arguments and captures its exit code and output.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Starts the binary headless in the background, its output into `outputFile`; `inChild` runs in
// the child just before the binary replaces it (a mount of its own, say; it may _exit). The pid.
inline pid_t SpawnSoundCards(const std::vector<std::string>& args, const std::string& workDir,
                             const std::string& outputFile,
                             const std::function<void()>& inChild = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (inChild) inChild();
    std::vector<std::string> all = {SC_BINARY_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(SC_BINARY_PATH, argv.data());
    ::_exit(127);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
