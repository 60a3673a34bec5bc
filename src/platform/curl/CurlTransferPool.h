#pragma once
// A few worker threads that run downloads, one at a time each. Every worker keeps its own curl
// handles (and so its own kept-alive connections) for the whole run; a new download goes to the
// worker that went idle last, so downloads made one after another reuse its warm connection.
// Progress and completion are reported on the worker thread. A handler must not wait for another
// download to finish: a download started from its news may be waiting for that same worker.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/curl/CurlStorageOptions.h"
#include "platform/curl/CurlTransferRequest.h"

namespace sc {

class CurlTransferPool : public std::enable_shared_from_this<CurlTransferPool> {
public:
    static std::shared_ptr<CurlTransferPool> Create(CurlStorageOptions options);
    ~CurlTransferPool();
    CurlTransferPool(const CurlTransferPool&) = delete;
    CurlTransferPool& operator=(const CurlTransferPool&) = delete;

    // Queues a download. After Stop() the download completes at once, canceled, on the caller's
    // thread (there is no worker left to report it).
    void Submit(CurlTransferRequest request);
    // Downloads submitted whose completion has not returned yet.
    int Pending() const { return pending.load(); }
    // Aborts the running transfers, completes the queued ones as canceled and joins the workers.
    // Safe to call more than once, and from a progress or completion handler.
    void Stop();

private:
    struct Worker {
        std::thread thread;
        void* multi = nullptr;  // CURLM*, woken by Stop()
        void* easy = nullptr;   // CURL*
        std::optional<CurlTransferRequest> job;
        bool listed = false;  // in `idle`
        std::condition_variable wake;
    };

    explicit CurlTransferPool(CurlStorageOptions options);
    void Start();
    void WorkerLoop(Worker& worker);
    static void Complete(const CurlTransferRequest& request, const StorageCompletion& completion);

    const CurlStorageOptions options;
    std::atomic<bool> stopping{false};
    std::atomic<int> pending{0};
    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> idle;  // the most recently idle last
    std::deque<CurlTransferRequest> queue;
};

}  // namespace sc
