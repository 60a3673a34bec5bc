// SPDX-License-Identifier: Apache-2.0
// A catalogue that stops start-up in a window is also shown in a message box: under a virtual X
// server the app prints the error and then waits on the box instead of closing without a word.
// (Headless runs print it and exit with code 1: see the bad-content tests.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/LinkedContent.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace sc::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A virtual X server on a display number of its own choosing.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ends[2];
        if (pipe(ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        char buffer[16] = {};
        const ssize_t got = read(ends[0], buffer, sizeof buffer - 1);
        close(ends[0]);
        if (got > 0) display_ = ":" + std::string(buffer, static_cast<size_t>(got - 1));
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(StartupFailureBox, ABrokenCatalogueInAWindowIsShownInAMessageBox) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb on this machine";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";

    TempDir dir("failurebox");
    const LinkedContent content(dir.Path() / "content");
    content.Write("Catalogue.json", "{\"m_Items\": [{\"id\": 1e999}]}");
    const fs::path output = dir.Path() / "output.txt";

    const pid_t app = fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        setenv("DISPLAY", display.Name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string data = (dir.Path() / "data").string();
        execl(SC_BINARY_PATH, SC_BINARY_PATH, "--content", content.Root().c_str(), "--data-dir",
              data.c_str(), "--scene", "MainScene", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Once the error is printed, a box keeps the app waiting for the user.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    Clock::time_point printed{};
    int status = 0;
    bool exited = false;
    while (Clock::now() < deadline) {
        if (waitpid(app, &status, WNOHANG) == app) {
            exited = true;
            break;
        }
        if (printed == Clock::time_point{} &&
            ReadAll(output).find("Catalogue.json: not valid JSON") != std::string::npos)
            printed = Clock::now();
        if (printed != Clock::time_point{} && Clock::now() - printed > std::chrono::seconds(2))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string text = ReadAll(output);
    if (exited) {
        if (text.find("could not be shown in a window") != std::string::npos)
            GTEST_SKIP() << "this display cannot show message boxes:\n" << text;
        FAIL() << "the app closed without a message box (exit "
               << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "):\n"
               << text;
    }
    kill(app, SIGKILL);
    waitpid(app, &status, 0);
    EXPECT_NE(printed, Clock::time_point{}) << "the error was not printed:\n" << text;
}

}  // namespace
}  // namespace sc::test
