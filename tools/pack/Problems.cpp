// SPDX-License-Identifier: Apache-2.0
#include "tools/pack/Problems.h"

#include <algorithm>

namespace sc::pack {

// Collects problems from several threads and hands them out in reading order. Each access to the
// list holds the mutex, and Sorted works on a copy, so adding can go on while it sorts.
std::string Problem::Text() const {
    std::string text;
    if (!file.empty()) text = file + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    return text + message;
}

// Takes no lock itself: the overload it calls does, and the mutex is not recursive.
void Problems::Add(std::string file, int line, std::string message) {
    Add(Problem{std::move(file), line, std::move(message)});
}

void Problems::Add(Problem problem) {
    std::lock_guard lock(mutex_);
    problems_.push_back(std::move(problem));
}

bool Problems::Empty() const {
    std::lock_guard lock(mutex_);
    return problems_.empty();
}

size_t Problems::Size() const {
    std::lock_guard lock(mutex_);
    return problems_.size();
}

std::vector<Problem> Problems::Sorted() const {
    std::vector<Problem> sorted;
    {
        std::lock_guard lock(mutex_);
        sorted = problems_;
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Problem& a, const Problem& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return sorted;
}

}  // namespace sc::pack
