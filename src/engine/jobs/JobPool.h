// SPDX-License-Identifier: Apache-2.0
#pragma once
// JobPool: the one way the engine and the app run work off the main thread (decoding sounds and
// pictures at start-up, the version check's follow-up). A task runs on one of a few worker
// threads and returns a value; the value comes back to the main thread either when the main
// thread asks for it (the future that Run returns; get() waits and rethrows the task's exception)
// or through a completion that runs on the main thread at the frame's delivery point
// (`Runtime::RunFrame`, step 2: `DeliverCompleted`). Workers never touch the UI tree.
//
// Code on a thread the pool did not start (a client's callback) hands work to the main thread
// with Post. A completion or posted call whose owner (a lifetime token) has gone is dropped.
// Destroying the pool runs the queued tasks and waits for every running one, so no task outlives
// the pool; completions not delivered by then are dropped. The workers start with the first task.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace sc {

// What a task whose failure is part of normal running (a damaged file) returns: its value, or the
// failure's message. Such a task catches its failure on the worker rather than letting the future
// rethrow it: a rethrown exception is shared between the two threads by a count kept inside the C++
// runtime, which ThreadSanitizer cannot see, so the worker's last release of it is reported as a
// race with the main thread reading the message.
template <class T>
struct JobOutcome {
    T value{};
    std::string error;  // empty when the task succeeded
};

class JobPool {
public:
    explicit JobPool(size_t workers = DefaultWorkers());
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // One fewer than the machine's cores, at least 2 and at most 8.
    static size_t DefaultWorkers();

    // Runs `task` on a worker; any thread may call this.
    template <class F>
    std::future<std::invoke_result_t<F>> Run(F task) {
        using R = std::invoke_result_t<F>;
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::move(task));
        std::future<R> result = packaged->get_future();
        Enqueue([packaged] { (*packaged)(); });
        return result;
    }

    // Runs `task` on a worker, then `done(std::future<R>&)` on the main thread at the next
    // delivery point after it ended (get() gives the value or rethrows), unless `owner` has gone
    // (an empty token: no owner).
    template <class F, class D>
    void Run(F task, D done, std::weak_ptr<const void> owner) {
        using R = std::invoke_result_t<F>;
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::move(task));
        auto result = std::make_shared<std::future<R>>(packaged->get_future());
        auto finish = std::make_shared<D>(std::move(done));
        Enqueue([this, packaged, result, finish, owner = std::move(owner)]() mutable {
            (*packaged)();
            Post([result, finish] { (*finish)(*result); }, std::move(owner));
        });
    }

    // Queues `fn` for the main thread's next delivery point; any thread may call this.
    void Post(std::function<void()> fn);
    void Post(std::function<void()> fn, std::weak_ptr<const void> owner);

    // Runs the calls queued for the main thread so far, in the order they were queued (main
    // thread). One that throws is handed to `report` and the rest still run. Returns how many ran.
    size_t DeliverCompleted(const std::function<void(const std::exception&)>& report);

    // Tasks queued or running.
    size_t Pending() const;
    size_t Workers() const { return workerCount_; }

private:
    struct Delivery {
        std::function<void()> fn;
        std::weak_ptr<const void> owner;
        bool hasOwner = false;
    };
    void Enqueue(std::function<void()> task);
    void WorkerLoop();

    const size_t workerCount_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::mutex deliveryMutex_;
    std::vector<Delivery> deliveries_;
};

}  // namespace sc
