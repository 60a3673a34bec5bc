// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/CurlTransferPool.h"

#include <algorithm>
#include <stdexcept>

#include "adapters/curl/CurlDownload.h"
#include "adapters/curl/CurlGlobal.h"
#include "adapters/curl/UriPath.h"
#include "base/Log.h"

namespace sc {
namespace {

constexpr size_t kMaxManifestBytes = 16 * 1024 * 1024;

void Complete(const DownloadListener& listener, const StorageCompletion& completion) {
    if (!listener.completion) return;
    try {
        listener.completion(completion);
    } catch (const std::exception& e) {
        log::Error("Download completion handler failed: {}", e.what());
    }
}

}  // namespace

std::shared_ptr<CurlTransferPool> CurlTransferPool::Create(CurlStorageOptions options,
                                                           std::string manifestUrl,
                                                           BucketAddress::Scheme scheme) {
    CurlGlobalInitOnce();
    std::shared_ptr<CurlTransferPool> pool(
        new CurlTransferPool(std::move(options), std::move(manifestUrl), scheme));
    pool->Start();
    return pool;
}

CurlTransferPool::CurlTransferPool(CurlStorageOptions options, std::string manifestUrl,
                                   BucketAddress::Scheme scheme)
    : options(std::move(options)), manifestUrl(std::move(manifestUrl)), scheme(scheme) {}

// Every worker holds the pool while it runs, so all of them have ended by now; their handles
// go with them.
CurlTransferPool::~CurlTransferPool() = default;

void CurlTransferPool::Start() {
    const int count = std::max(1, options.workerCount);
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->multi.reset(curl_multi_init());
        worker->easy.reset(curl_easy_init());
        if (!worker->multi || !worker->easy)
            throw std::runtime_error("could not create curl handles");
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

void CurlTransferPool::Submit(CurlTransferRequest request, DownloadListener listener) {
    ++pending;
    {
        std::lock_guard lock(mutex);
        if (!stopping.load()) {
            if (!request.destinationKey.empty()) {
                if (const auto found = active.find(request.destinationKey); found != active.end()) {
                    log::Debug("A download into {} is under way; this one joins it",
                               request.destinationKey);
                    found->second->Add(std::move(listener));
                    return;
                }
                active[request.destinationKey] = request.listeners;
            }
            request.listeners->Add(std::move(listener));
            if (!idle.empty()) {
                Worker* worker = idle.back();
                idle.pop_back();
                worker->listed = false;
                worker->job = std::move(request);
                worker->wake.notify_one();
            } else if (static_cast<int>(workers.size()) >= options.maxWorkerCount ||
                       !AddWorker(request)) {
                queue.push_back(std::move(request));
            }
            return;
        }
    }
    Complete(listener, CurlDownload::Canceled());
    --pending;
}

CurlTransferPool::Worker* CurlTransferPool::AddWorker(CurlTransferRequest& job) {
    auto worker = std::make_unique<Worker>();
    worker->multi.reset(curl_multi_init());
    worker->easy.reset(curl_easy_init());
    if (!worker->multi || !worker->easy) return nullptr;
    log::Debug("Every transfer worker is busy; {} gets one more ({} in all)",
               job.destinationKey.empty() ? job.objectPath : job.destinationKey,
               workers.size() + 1);
    Worker* w = worker.get();
    w->job = std::move(job);
    workers.push_back(std::move(worker));
    w->thread = std::thread([self = shared_from_this(), w] { self->WorkerLoop(*w); });
    return w;
}

void CurlTransferPool::WakeWorkers() {
    std::lock_guard lock(mutex);
    for (auto& worker : workers) curl_multi_wakeup(worker->multi.get());
}

bool CurlTransferPool::DropCanceled(const CurlTransferRequest& request) {
    size_t remaining = 0;
    for (const DownloadListener& listener : request.listeners->TakeCanceled(remaining)) {
        Complete(listener, CurlDownload::Canceled());
        --pending;
    }
    return remaining == 0;
}

void CurlTransferPool::Stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex);
        stopping.store(true);
        for (auto& worker : workers) {
            if (worker->thread.joinable()) threads.push_back(std::move(worker->thread));
            worker->wake.notify_one();
            curl_multi_wakeup(worker->multi.get());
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

std::shared_ptr<const BucketManifest> CurlTransferPool::Manifest(CurlDownload& download) {
    if (manifestUrl.empty()) return nullptr;
    std::lock_guard lock(manifestMutex);
    if (manifestSettled) return manifest;
    const std::string shown = RedactUrl(manifestUrl);
    const CurlDownload::Document document = download.Fetch(manifestUrl, scheme, kMaxManifestBytes);
    switch (document.state) {
        case CurlDownload::Document::State::Missing:
            log::Debug("The bucket has no manifest ({})", shown);
            manifestSettled = true;
            break;
        case CurlDownload::Document::State::Unreachable:
            // Tried again with the next download: that one will most likely fail the same way.
            log::Debug("Bucket manifest {} not read: {}", shown, document.detail);
            break;
        case CurlDownload::Document::State::Found:
            manifestSettled = true;
            try {
                if (!document.detail.empty()) throw std::runtime_error(document.detail);
                manifest = std::make_shared<BucketManifest>(BucketManifest::Parse(document.body));
                log::Info("Bucket manifest {}: {} objects", shown, manifest->Count());
            } catch (const std::exception& e) {
                log::Error("Bucket manifest {} is damaged and not used: {}", shown, e.what());
            }
            break;
    }
    return manifest;
}

void CurlTransferPool::WorkerLoop(Worker& worker) {
    CurlDownload download(worker.multi.get(), worker.easy.get(), options, stopping);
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
        StorageCompletion completion;
        if (stopping.load() || DropCanceled(request)) {
            completion = CurlDownload::Canceled();
        } else {
            const std::shared_ptr<const BucketManifest> bucketManifest =
                options.useManifest && request.unusableBucket.empty() ? Manifest(download)
                                                                      : nullptr;
            completion = download.Run(request, bucketManifest.get(),
                                      [this, &request] { return DropCanceled(request); });
        }
        // Listed before the handlers run: a download that a handler's news prompts goes to
        // this worker and its warm connection (it starts once the handler has returned).
        lock.lock();
        if (!stopping.load()) list();
        lock.unlock();
        Finish(request, completion);
        lock.lock();
    }
    unlist();
}

void CurlTransferPool::Finish(const CurlTransferRequest& request,
                              const StorageCompletion& completion) {
    std::vector<DownloadListener> told;
    {
        // Taken out under the lock that joins: a caller either joined before this point and is
        // told below, or comes after it and starts a download of its own.
        std::lock_guard lock(mutex);
        if (!request.destinationKey.empty()) {
            const auto found = active.find(request.destinationKey);
            if (found != active.end() && found->second == request.listeners) active.erase(found);
        }
        const auto listeners = request.listeners->Snapshot();
        told.assign(listeners->begin(), listeners->end());
        // A transfer that stopped because every caller had given up may have been joined since:
        // those callers get a transfer of their own, queued as they would have been.
        if (completion.isCanceled && !stopping.load()) {
            CurlTransferRequest again = request;
            again.listeners = std::make_shared<DownloadListeners>();
            for (const DownloadListener& listener : told) {
                if (!listener.IsCanceled()) again.listeners->Add(listener);
            }
            std::erase_if(told, [](const DownloadListener& l) { return !l.IsCanceled(); });
            if (!again.listeners->Snapshot()->empty()) {
                if (!again.destinationKey.empty()) active[again.destinationKey] = again.listeners;
                queue.push_back(std::move(again));
            }
        }
    }
    for (const DownloadListener& listener : told) {
        Complete(listener, completion);
        --pending;
    }
}

}  // namespace sc
