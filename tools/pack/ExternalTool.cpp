// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/ExternalTool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Programs are looked up on the search path, run to their end with both output streams caught in
// one pipe, and their output is cut down to a short message. RunTool does no lookup itself, so a
// bare name should go through FindTool first. Failures to start come back as exit code -1 with the
// reason in the output, the same shape as a failed run, so callers need only one check.
extern char** environ;

namespace sc::pack {

std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        // Empty entries, as in "/usr/bin::/bin", are skipped rather than read as the current
        // folder.
        if (!dir.empty()) {
            const std::string candidate = (std::filesystem::path(dir) / name).string();
            // Folders can carry the execute permission too, hence the second test.
            if (::access(candidate.c_str(), X_OK) == 0 &&
                std::filesystem::is_regular_file(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

ToolRun RunTool(const std::vector<std::string>& argv) {
    ToolRun run;
    if (argv.empty()) return run;
    int pipeEnds[2];
    // Close-on-exec keeps the raw pipe ends out of the child; the dup2 copies on 1 and 2 do not
    // inherit the flag and stay open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        run.output = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    // The parent must close its write end, or read would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        run.output = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            // Keep the end, where tools say what went wrong.
            run.output.append(buffer, static_cast<size_t>(n));
            // Cutting to half the limit avoids an erase on each later read.
            if (run.output.size() > 65536) run.output.erase(0, run.output.size() - 32768);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    // Waiting comes after reading, since a child blocked on a full pipe would never exit.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string OutputTail(const std::string& output, int lines) {
    std::vector<std::string> kept;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) kept.push_back(std::move(line));
        start = end + 1;
    }
    std::string tail;
    // Blank lines were dropped before counting: with lines = 2, "a", "", "b", "c" gives "b; c".
    const size_t first = kept.size() > static_cast<size_t>(lines) ? kept.size() - lines : 0;
    for (size_t i = first; i < kept.size(); ++i) tail += (i > first ? "; " : "") + kept[i];
    return tail;
}

}  // namespace sc::pack
