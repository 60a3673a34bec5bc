// SPDX-License-Identifier: Apache-2.0
#pragma once
// Problems: what the pack builder found wrong, each with the manifest file and line it comes from,
// so that an author sees every mistake of a manifest at once. Safe to add to from worker threads.

#include <mutex>
#include <string>
#include <vector>

namespace sc::pack {

struct Problem {
    std::string file;  // "" when no file is at fault (a missing tool, ...)
    int line = 0;      // 0 when no line is at fault
    std::string message;

    // "FILE:LINE: MESSAGE", "FILE: MESSAGE" or "MESSAGE".
    std::string Text() const;
};

class Problems {
public:
    void Add(std::string file, int line, std::string message);
    void Add(Problem problem);
    bool Empty() const;
    size_t Size() const;
    // Sorted by file and line; problems of one line keep the order they were found in.
    std::vector<Problem> Sorted() const;

private:
    mutable std::mutex mutex_;
    std::vector<Problem> problems_;
};

}  // namespace sc::pack
