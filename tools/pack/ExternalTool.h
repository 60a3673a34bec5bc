// SPDX-License-Identifier: Apache-2.0
#pragma once
// ExternalTool: runs a program (espeak-ng, ffmpeg) with an argument vector through posix_spawn,
// never through a shell, so names from a manifest are only ever arguments.

#include <string>
#include <vector>

namespace sc::pack {

struct ToolRun {
    int exitCode = -1;   // -1 when it could not be started or was killed by a signal
    std::string output;  // its standard output and error together
};

// The program's path found on $PATH; "" when there is none.
std::string FindTool(const std::string& name);

// Runs argv[0] (a path) with the arguments; standard input is /dev/null.
ToolRun RunTool(const std::vector<std::string>& argv);

// The last `lines` lines of a tool's output, for an error message.
std::string OutputTail(const std::string& output, int lines = 4);

}  // namespace sc::pack
