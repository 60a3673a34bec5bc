// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs one disabled test of this test binary as a child process, with extra environment
// variables: the way a test gets a second process that does real work (a download, a store's
// writes) with nothing shared but the files and the network. The child test skips itself when
// its variables are not set, so a plain run of the suite never runs it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace sc::test {

// Starts "--gtest_filter=TEST" (a DISABLED_ test) with `variables` ("NAME=value") added to this
// process's environment, its output to `output` (default: nowhere). The child's pid, or -1.
inline pid_t SpawnChildTest(const std::string& test, const std::vector<std::string>& variables,
                            const std::string& output = "/dev/null") {
    std::vector<std::string> all = variables;
    for (char** v = environ; *v != nullptr; ++v) all.emplace_back(*v);
    std::vector<char*> env;
    for (std::string& v : all) env.push_back(v.data());
    env.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for `pid`; its exit code, or -1 when it did not exit by itself.
inline int WaitForChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sc::test
