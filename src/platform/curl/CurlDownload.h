#pragma once
// Runs one download on a worker's curl handle: the transfer into a temporary file beside the
// destination, progress reports, the length check and the rename. Returns the completion to
// report; never throws.

#include <atomic>

#include "platform/Storage.h"
#include "platform/curl/CurlStorageOptions.h"
#include "platform/curl/CurlTransferRequest.h"

namespace sc {

class CurlDownload {
public:
    // `multi` and `easy` are a worker's CURLM* and CURL* (opaque here, so this header stays free
    // of curl's); setting `stopping` and waking `multi` aborts the transfer as canceled.
    CurlDownload(void* multi, void* easy, const CurlStorageOptions& options,
                 const std::atomic<bool>& stopping);

    StorageCompletion Run(const CurlTransferRequest& request);

    static StorageCompletion Canceled();
    static StorageCompletion Faulted(const StorageInnerError& error);

private:
    void* multi;
    void* easy;
    const CurlStorageOptions& options;
    const std::atomic<bool>& stopping;
};

}  // namespace sc
