#include "platform/curl/CurlTransferPool.h"

#include <curl/curl.h>

#include <algorithm>
#include <stdexcept>

#include "engine/log/Log.h"
#include "platform/curl/CurlDownload.h"
#include "platform/curl/CurlGlobal.h"

namespace sc {

std::shared_ptr<CurlTransferPool> CurlTransferPool::Create(CurlStorageOptions options) {
    CurlGlobalInitOnce();
    std::shared_ptr<CurlTransferPool> pool(new CurlTransferPool(std::move(options)));
    pool->Start();
    return pool;
}

CurlTransferPool::CurlTransferPool(CurlStorageOptions options) : options(std::move(options)) {}

CurlTransferPool::~CurlTransferPool() {
    // Every worker holds the pool while it runs, so all of them have ended by now.
    for (auto& worker : workers) {
        curl_easy_cleanup(static_cast<CURL*>(worker->easy));
        curl_multi_cleanup(static_cast<CURLM*>(worker->multi));
    }
}

void CurlTransferPool::Start() {
    const int count = std::max(1, options.workerCount);
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->multi = curl_multi_init();
        worker->easy = curl_easy_init();
        if (worker->multi == nullptr || worker->easy == nullptr) {
            curl_easy_cleanup(static_cast<CURL*>(worker->easy));
            curl_multi_cleanup(static_cast<CURLM*>(worker->multi));
            throw std::runtime_error("could not create curl handles");
        }
        workers.push_back(std::move(worker));
    }
    std::lock_guard lock(mutex);
    // Every worker is idle from the start, in a fixed order, rather than from whenever its
    // thread first runs: otherwise a late-starting worker could take the download after the
    // first one and open a second connection while the first worker's is still warm.
    for (auto& worker : workers) {
        idle.push_back(worker.get());
        worker->listed = true;
    }
    for (auto& worker : workers) {
        Worker* w = worker.get();
        w->thread = std::thread([self = shared_from_this(), w] { self->WorkerLoop(*w); });
    }
}

void CurlTransferPool::Submit(CurlTransferRequest request) {
    {
        ++pending;
        std::lock_guard lock(mutex);
        if (!stopping.load()) {
            if (!idle.empty()) {
                Worker* worker = idle.back();
                idle.pop_back();
                worker->listed = false;
                worker->job = std::move(request);
                worker->wake.notify_one();
            } else {
                queue.push_back(std::move(request));
            }
            return;
        }
    }
    Complete(request, CurlDownload::Canceled());
    --pending;
}

void CurlTransferPool::Stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex);
        stopping.store(true);
        for (auto& worker : workers) {
            if (worker->thread.joinable()) threads.push_back(std::move(worker->thread));
            worker->wake.notify_one();
            curl_multi_wakeup(static_cast<CURLM*>(worker->multi));
        }
    }
    for (auto& thread : threads) {
        // A handler that drops the last storage reference stops the pool from its own worker.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void CurlTransferPool::WorkerLoop(Worker& worker) {
    CurlDownload download(worker.multi, worker.easy, options, stopping);
    std::unique_lock lock(mutex);
    const auto list = [&] {
        if (!worker.listed) idle.push_back(&worker);
        worker.listed = true;
    };
    const auto unlist = [&] {
        if (worker.listed) idle.erase(std::remove(idle.begin(), idle.end(), &worker), idle.end());
        worker.listed = false;
    };
    for (;;) {
        if (!worker.job && !queue.empty()) {
            unlist();
            worker.job = std::move(queue.front());
            queue.pop_front();
        }
        if (!worker.job) {
            if (stopping.load()) break;
            list();
            worker.wake.wait(lock, [&] { return worker.job.has_value() || stopping.load(); });
            continue;
        }
        CurlTransferRequest request = std::move(*worker.job);
        worker.job.reset();
        lock.unlock();
        // Downloads still queued when the pool stops complete as canceled, on a worker.
        const StorageCompletion completion =
            stopping.load() ? CurlDownload::Canceled() : download.Run(request);
        // Listed before the handler runs: a download that the handler's news prompts goes to
        // this worker and its warm connection (it starts once the handler has returned).
        lock.lock();
        if (!stopping.load()) list();
        lock.unlock();
        Complete(request, completion);
        --pending;
        lock.lock();
    }
    unlist();
}

void CurlTransferPool::Complete(const CurlTransferRequest& request,
                                const StorageCompletion& completion) {
    if (!request.completion) return;
    try {
        request.completion(completion);
    } catch (const std::exception& e) {
        log::Error("Download completion handler failed: {}", e.what());
    }
}

}  // namespace sc
