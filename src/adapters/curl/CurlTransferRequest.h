// SPDX-License-Identifier: Apache-2.0
#pragma once
// One queued download: where from, where to and whom to tell. Every caller that asked for the
// same destination while it was under way is one of its listeners.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/curl/BucketAddress.h"
#include "ports/Storage.h"

namespace sc {

struct DownloadListener {
    std::function<void(const StorageProgress&)> progress;
    std::function<void(const StorageCompletion&)> completion;
    // Set when the caller gave up (IStorageReference::Cancel); null when it cannot.
    std::shared_ptr<const std::atomic<bool>> canceled;

    bool IsCanceled() const { return canceled && canceled->load(); }
};

// The callers of one download. Joined under the pool's lock; read by the worker through a
// snapshot, so a report never waits for a join.
class DownloadListeners {
public:
    void Add(DownloadListener listener) {
        std::lock_guard lock(mutex);
        auto next = std::make_shared<std::vector<DownloadListener>>(*current);
        next->push_back(std::move(listener));
        current = std::move(next);
    }
    std::shared_ptr<const std::vector<DownloadListener>> Snapshot() const {
        std::lock_guard lock(mutex);
        return current;
    }
    // Takes out the listeners that gave up, to be told so; `remaining` is how many are left.
    std::vector<DownloadListener> TakeCanceled(size_t& remaining) {
        std::lock_guard lock(mutex);
        std::vector<DownloadListener> canceled;
        auto next = std::make_shared<std::vector<DownloadListener>>();
        for (const DownloadListener& listener : *current)
            (listener.IsCanceled() ? canceled : *next).push_back(listener);
        if (!canceled.empty()) current = std::move(next);
        remaining = current->size();
        return canceled;
    }

private:
    mutable std::mutex mutex;
    std::shared_ptr<const std::vector<DownloadListener>> current =
        std::make_shared<std::vector<DownloadListener>>();
};

struct CurlTransferRequest {
    std::string url;
    std::string objectPath;  // in the bucket, as the reference was made
    std::string bucket;      // the bucket's address without secrets
    BucketAddress::Scheme scheme = BucketAddress::Scheme::Http;
    std::string destinationFileUri;
    std::string destinationKey;  // the decoded destination path; "" when it cannot be read
    bool unlessCurrent = false;  // ask whether a stored file is still current
    // Set when the bucket's address cannot be used: the download fails with this reason.
    std::string unusableBucket;
    std::shared_ptr<DownloadListeners> listeners = std::make_shared<DownloadListeners>();
};

}  // namespace sc
