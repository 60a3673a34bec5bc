// SPDX-License-Identifier: Apache-2.0
#include "engine/jobs/JobPool.h"

#include <algorithm>

namespace sc {

JobPool::JobPool(size_t workers) : workerCount_(std::max<size_t>(1, workers)) {}

JobPool::~JobPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    // Tasks queued when no worker had started yet still run, so that their futures are kept.
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        task();
    }
}

size_t JobPool::DefaultWorkers() {
    const size_t cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 2, 8);
}

void JobPool::Enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // Workers start with the first task: many runtimes (tests) never need one.
        if (workers_.size() < workerCount_ && workers_.size() < tasks_.size() + running_) {
            try {
                workers_.emplace_back([this] { WorkerLoop(); });
            } catch (const std::system_error&) {
                // No thread to be had: the ones there are (or the destructor) run the task.
            }
        }
    }
    wake_.notify_one();
}

void JobPool::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, and every queued task has run
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        ++running_;
        lock.unlock();
        task();  // a packaged task: its exception goes to its future
        lock.lock();
        --running_;
    }
}

void JobPool::Post(std::function<void()> fn) {
    std::lock_guard lock(deliveryMutex_);
    deliveries_.push_back({std::move(fn), {}, false});
}

void JobPool::Post(std::function<void()> fn, std::weak_ptr<const void> owner) {
    // An empty token (never set) means no owner; an expired one, an owner that has gone.
    const std::weak_ptr<const void> none;
    const bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    std::lock_guard lock(deliveryMutex_);
    deliveries_.push_back({std::move(fn), std::move(owner), hasOwner});
}

size_t JobPool::DeliverCompleted(const std::function<void(const std::exception&)>& report) {
    std::vector<Delivery> ready;
    {
        std::lock_guard lock(deliveryMutex_);
        ready.swap(deliveries_);
    }
    size_t ran = 0;
    for (auto& d : ready) {
        if (d.hasOwner && d.owner.expired()) continue;
        ++ran;
        try {
            d.fn();
        } catch (const std::exception& e) {
            if (report) report(e);
        }
    }
    return ran;
}

size_t JobPool::Pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size() + running_;
}

}  // namespace sc
