// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace sc::pack {

namespace {
// Shows a step's progress on standard error. Begin sets the step and its total, each Advance
// counts one item and redraws the bar, and End closes the line.
constexpr int kBarWidth = 30;
}

// terminal_ implies show_, so Advance need not test both.
Progress::Progress(bool show) : show_(show), terminal_(show && ::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
    End();
}

void Progress::Begin(const std::string& step, size_t total) {
    // Before the lock, because End takes the same mutex.
    End();
    std::lock_guard lock(mutex_);
    step_ = step;
    total_ = total;
    done_ = 0;
    if (!show_) return;
    if (terminal_) {
        Draw(0);
    } else {
        std::fprintf(stderr, "soundcards-pack: %s (%zu)\n", step.c_str(), total);
    }
}

void Progress::Advance() {
    ++done_;
    if (!terminal_) return;
    std::lock_guard lock(mutex_);
    Draw(done_);  // the count now, so that the bar never steps back
}

void Progress::Draw(size_t done) {
    // 45 of 90 fills 15 places; a step with no items shows a full bar rather than dividing by
    // zero.
    const size_t filled = total_ ? done * kBarWidth / total_ : kBarWidth;
    std::string bar(filled, '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(stderr, "\rsoundcards-pack: [%s] %4zu/%-4zu %s", bar.c_str(), done, total_,
                 step_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::End() {
    std::lock_guard lock(mutex_);
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

void Progress::Say(const std::string& text) {
    End();
    if (show_) std::fprintf(stderr, "soundcards-pack: %s\n", text.c_str());
}

}  // namespace sc::pack
