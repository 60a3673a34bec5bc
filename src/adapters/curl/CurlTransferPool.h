// SPDX-License-Identifier: Apache-2.0
#pragma once
// A few worker threads that run downloads, one at a time each. Every worker keeps its own curl
// handles (and so its own kept-alive connections) for the whole run; a new download goes to the
// worker that went idle last, so downloads made one after another reuse its warm connection.
// One that finds every worker busy gets a new one, up to the options' maximum, so slow or stalled
// transfers never keep a new request waiting until they time out.
// A download into a destination that is already queued or under way joins it instead of
// starting another. A caller that gives up is told at once (canceled); the transfer stops only
// when no caller is left, and a caller that joined it meanwhile gets a fresh one. Progress and
// completion are reported on the worker thread. A handler must not wait for another download to
// finish: a download started from its news may be waiting for that same worker. Only the adapter's
// own files include this header.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "adapters/curl/BucketManifest.h"
#include "adapters/curl/CurlHandles.h"
#include "adapters/curl/CurlStorageOptions.h"
#include "adapters/curl/CurlTransferRequest.h"

namespace sc {

class CurlDownload;

class CurlTransferPool : public std::enable_shared_from_this<CurlTransferPool> {
public:
    // `manifestUrl` is where the bucket's manifest would be ("" for none).
    static std::shared_ptr<CurlTransferPool> Create(CurlStorageOptions options,
                                                    std::string manifestUrl,
                                                    BucketAddress::Scheme scheme);
    ~CurlTransferPool();
    CurlTransferPool(const CurlTransferPool&) = delete;
    CurlTransferPool& operator=(const CurlTransferPool&) = delete;

    // Queues a download for `listener`, or joins the one into the same destination. After
    // Stop() the download completes at once, canceled, on the caller's thread (there is no
    // worker left to report it).
    void Submit(CurlTransferRequest request, DownloadListener listener);
    // Callers whose completion has not returned yet.
    int Pending() const { return pending.load(); }
    // Aborts the running transfers, completes the queued ones as canceled and joins the workers.
    // Safe to call more than once, and from a progress or completion handler.
    void Stop();
    // Has every worker look at once whether its callers gave up (a listener's `canceled`).
    void WakeWorkers();

private:
    struct Worker {
        std::thread thread;
        CurlMulti multi;  // woken by Stop()
        CurlEasy easy;
        std::optional<CurlTransferRequest> job;
        bool listed = false;  // in `idle`
        std::condition_variable wake;
    };

    CurlTransferPool(CurlStorageOptions options, std::string manifestUrl,
                     BucketAddress::Scheme scheme);
    void Start();
    // A new worker, started on `job`; null when its handles cannot be made. Under `mutex`.
    Worker* AddWorker(CurlTransferRequest& job);
    void WorkerLoop(Worker& worker);
    // Tells the listeners of `request` that gave up; true when none is left.
    bool DropCanceled(const CurlTransferRequest& request);
    void Finish(const CurlTransferRequest& request, const StorageCompletion& completion);
    // The bucket's manifest, read on the first call (and again after a failure to reach it);
    // null when there is none or it is damaged.
    std::shared_ptr<const BucketManifest> Manifest(CurlDownload& download);

    const CurlStorageOptions options;
    const std::string manifestUrl;
    const BucketAddress::Scheme scheme;
    std::atomic<bool> stopping{false};
    std::atomic<int> pending{0};
    std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> idle;  // the most recently idle last
    std::deque<CurlTransferRequest> queue;
    // Downloads queued or under way, by destination path.
    std::map<std::string, std::shared_ptr<DownloadListeners>> active;

    std::mutex manifestMutex;  // held while it is read, so other workers wait for it
    bool manifestSettled = false;
    std::shared_ptr<const BucketManifest> manifest;
};

}  // namespace sc
