/*
 * Packs an object's address and the caller's handlers into a request and submits it to the shared
 * pool.
 */
#include "platform/curl/CurlStorageReference.h"

#include "platform/curl/CurlTransferPool.h"

namespace sc {

CurlStorageReference::CurlStorageReference(std::string path, std::string url,
                                           BucketAddress::Scheme scheme,
                                           std::shared_ptr<CurlTransferPool> pool)
    : path(std::move(path)), url(std::move(url)), scheme(scheme), pool(std::move(pool)) {}

void CurlStorageReference::GetFileAsync(const std::string& destinationFileUri,
                                        std::function<void(const StorageProgress&)> progress,
                                        std::function<void(const StorageCompletion&)> completion) {
    CurlTransferRequest request;
    // Copied, not moved, so the same reference can download again.
    request.url = url;
    request.scheme = scheme;
    request.destinationFileUri = destinationFileUri;
    request.progress = std::move(progress);
    request.completion = std::move(completion);
    // On a stopped pool the completion handler runs on this thread, before the call returns, so
    // callers should not hold a lock it needs.
    pool->Submit(std::move(request));
}

}  // namespace sc
