// SPDX-License-Identifier: Apache-2.0
// Whole-app playback cost: the real binary, headless, docks the first card and plays its demo clip
// to the end, against `ffmpeg -threads 1 -i CLIP -f null -` decoding the same clip, in the same
// run. Both are child processes measured by their own CPU time and peak resident memory (wait4).
//
// A second app run does the same but waits out the clip's length without playing it. Its cost is
// the app's start-up and frame loop, so `playback_cpu_s` (play run minus idle run) is what playing
// the clip adds, and `vs_ffmpeg` is that divided by the tool's CPU time. `peak_rss_MB` is the play
// run's peak, `idle_peak_rss_MB` the idle run's: their difference is what playback holds on top.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace sc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClip = "pack1_video_01.mp4";

struct ChildCost {
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

// Runs `args` as a child with stdout and stderr sent to `logFile`; throws unless it exits 0.
ChildCost RunChild(const std::vector<std::string>& args, const std::string& logFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("lost the child " + args[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed; see " + logFile);
    }
    ChildCost cost;
    cost.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cost.peakMegabytes = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    return cost;
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The deck with its first card docked; then `tail`.
std::string Script(const std::string& tail) {
    return "wait 0.2\n"
           "tap PackSelector.buttonStart\n"
           "wait 1\n"
           "drag Deck.card[0] 0 -260 0.5\n"
           "wait 1\n"
           "expect SoundCardDeck.isDocked == true\n" +
           tail + "quit\n";
}

class PlaybackRun {
public:
    PlaybackRun()
        : dir_(fs::temp_directory_path() /
               ("soundcards-playback-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
        clip_ = (fs::path(SC_DEFAULT_CONTENT_DIR) / "bucket/videos" / kClip).string();
        if (!fs::exists(clip_)) throw std::runtime_error("no demo clip " + clip_);
        Write(dir_ / "play.txt", Script("tap SoundCardDeck.buttonPlay\n"
                                        "wait-until log ~ \"End Video\" 10\n"
                                        "expect SoundCardDeck.isDocked == true\n"));
        // The clip's 4 s and the few frames its start takes, without playing.
        Write(dir_ / "idle.txt", Script("wait 4.1\n"));
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~PlaybackRun() {
        std::error_code error;
        fs::remove_all(dir_, error);
    }
    PlaybackRun(const PlaybackRun&) = delete;
    PlaybackRun& operator=(const PlaybackRun&) = delete;

    ChildCost App(const std::string& script) {
        const fs::path data = dir_ / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        fs::copy_file(clip_, data / kClip);
        return RunChild({SC_BINARY_PATH, "--headless", "--scene", "MainScene", "--log-level",
                         "warn", "--content", SC_DEFAULT_CONTENT_DIR, "--data-dir", data.string(),
                         "--script", (dir_ / script).string()},
                        (dir_ / (script + ".log")).string());
    }
    ChildCost Tool() {
        return RunChild({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads",
                         "1", "-i", clip_, "-f", "null", "-"},
                        (dir_ / "ffmpeg.log").string());
    }

private:
    fs::path dir_;
    std::string clip_;
};

void BM_PlaybackWholeAppVsFfmpeg(benchmark::State& state) {
    PlaybackRun run;
    ChildCost play, idle, tool;
    int runs = 0;
    try {
        for (auto _ : state) {
            const ChildCost p = run.App("play.txt");
            const ChildCost i = run.App("idle.txt");
            const ChildCost t = run.Tool();
            state.SetIterationTime(p.cpuSeconds);
            play.cpuSeconds += p.cpuSeconds;
            idle.cpuSeconds += i.cpuSeconds;
            tool.cpuSeconds += t.cpuSeconds;
            play.peakMegabytes = std::max(play.peakMegabytes, p.peakMegabytes);
            idle.peakMegabytes = std::max(idle.peakMegabytes, i.peakMegabytes);
            tool.peakMegabytes = std::max(tool.peakMegabytes, t.peakMegabytes);
            ++runs;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double n = runs;
    const double playback = (play.cpuSeconds - idle.cpuSeconds) / n;
    state.counters["app_cpu_s"] = play.cpuSeconds / n;
    state.counters["idle_cpu_s"] = idle.cpuSeconds / n;
    state.counters["playback_cpu_s"] = playback;
    state.counters["ffmpeg_cpu_s"] = tool.cpuSeconds / n;
    state.counters["vs_ffmpeg"] = playback / (tool.cpuSeconds / n);
    state.counters["whole_vs_ffmpeg"] = play.cpuSeconds / tool.cpuSeconds;
    state.counters["peak_rss_MB"] = play.peakMegabytes;
    state.counters["idle_peak_rss_MB"] = idle.peakMegabytes;
    state.counters["ffmpeg_peak_rss_MB"] = tool.peakMegabytes;
}
BENCHMARK(BM_PlaybackWholeAppVsFfmpeg)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sc
