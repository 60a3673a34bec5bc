// SPDX-License-Identifier: Apache-2.0
#pragma once
// ParallelFor: runs body(i) for i in [0, count) on up to `jobs` threads (the caller's among them)
// and returns when all are done. An exception from a body is rethrown once every thread has
// stopped; the items not started by then are skipped.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sc::pack {

template <class Body>
void ParallelFor(size_t count, int jobs, Body&& body) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorMutex;
    const auto work = [&] {
        for (size_t i = next++; i < count && !failed; i = next++) {
            try {
                body(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
                failed = true;
            }
        }
    };
    const size_t helpers =
        std::min<size_t>(count, static_cast<size_t>(std::max(1, jobs))) - (count > 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace sc::pack
