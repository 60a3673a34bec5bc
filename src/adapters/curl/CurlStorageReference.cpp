// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/CurlStorageReference.h"

#include <stdexcept>

#include "adapters/curl/CurlTransferPool.h"
#include "adapters/curl/UriPath.h"

namespace sc {

// Hands downloads of one bucket object to the shared transfer pool. Both public download calls go
// through Submit, which copies the target into a request; they differ only in the flag that asks
// whether a stored file is still current. Results come back through the listener given to the
// pool, and every download started here shares one cancel flag.
CurlStorageReference::CurlStorageReference(Target target, std::shared_ptr<CurlTransferPool> pool)
    : target(std::move(target)), pool(std::move(pool)) {}

void CurlStorageReference::GetFileAsync(const std::string& destinationFileUri,
                                        std::function<void(const StorageProgress&)> progress,
                                        std::function<void(const StorageCompletion&)> completion) {
    Submit(destinationFileUri, false, std::move(progress), std::move(completion));
}

void CurlStorageReference::GetFileUnlessCurrentAsync(
    const std::string& destinationFileUri, std::function<void(const StorageProgress&)> progress,
    std::function<void(const StorageCompletion&)> completion) {
    Submit(destinationFileUri, true, std::move(progress), std::move(completion));
}

void CurlStorageReference::Submit(const std::string& destinationFileUri, bool unlessCurrent,
                                  std::function<void(const StorageProgress&)> progress,
                                  std::function<void(const StorageCompletion&)> completion) {
    CurlTransferRequest request;
    request.url = target.url;
    request.objectPath = target.objectPath;
    request.bucket = target.bucket;
    request.scheme = target.scheme;
    request.unusableBucket = target.unusableBucket;
    request.destinationFileUri = destinationFileUri;
    request.unlessCurrent = unlessCurrent;
    // When the path cannot be read the key stays empty, and the pool then neither joins this
    // request to another nor registers it for later ones to join.
    try {
        // The key that joins downloads into the same file; a destination that cannot be read
        // fails on the worker, like every other failure.
        request.destinationKey = FileUriToPath(destinationFileUri);
    } catch (const std::invalid_argument&) {
    }
    pool->Submit(std::move(request),
                 DownloadListener{std::move(progress), std::move(completion), canceled});
}

void CurlStorageReference::Cancel() {
    // Set before the wake, so that a woken worker finds it raised. Nothing here lowers it again:
    // downloads started later from this reference count as canceled too.
    canceled->store(true);
    pool->WakeWorkers();
}

}  // namespace sc
