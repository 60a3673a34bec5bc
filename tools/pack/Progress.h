// SPDX-License-Identifier: Apache-2.0
#pragma once
// Progress: a progress bar on a terminal for the long steps of a build:
//   soundcards-pack: [##########..........]  45/90  clips
// drawn over itself on standard error; on anything but a terminal only each step's start is
// written, one line. Advance may be called from worker threads.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

namespace sc::pack {

class Progress {
public:
    // `show` false writes nothing at all (--quiet).
    explicit Progress(bool show);
    ~Progress();

    void Begin(const std::string& step, size_t total);
    void Advance();
    // Ends the current bar's line.
    void End();
    // A line of its own, between bars.
    void Say(const std::string& text);

private:
    void Draw(size_t done);

    bool show_;
    bool terminal_;
    std::mutex mutex_;
    std::string step_;
    size_t total_ = 0;
    std::atomic<size_t> done_{0};
    bool drawn_ = false;
};

}  // namespace sc::pack
