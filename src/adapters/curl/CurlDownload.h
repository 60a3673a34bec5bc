// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runs one download on a worker's curl handles: continues a partial file with a ranged request
// when its record says it is the same object, asks whether a stored file is still current when
// the caller wants that, checks what arrived (length, published hashes, the manifest's size and
// SHA-256, the host's file check) and only then moves it into place. Every object is bounded:
// by the manifest's size, the length the server gives, or the largest a clip may be; by the
// free space of the device; and in time, by a floor under its rate and a deadline from its size.
// Returns the completion to report; never throws. Also reads small documents (the bucket manifest)
// on the same handles.

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <string>

#include "adapters/curl/BucketManifest.h"
#include "adapters/curl/CurlStorageOptions.h"
#include "adapters/curl/CurlTransferRequest.h"
#include "ports/Storage.h"

namespace sc {

class CurlDownload {
public:
    // Setting `stopping` and waking `multi` aborts the transfer as canceled.
    CurlDownload(CURLM* multi, CURL* easy, const CurlStorageOptions& options,
                 const std::atomic<bool>& stopping);

    // `manifest` is the bucket's, or null when it has none. `abandoned` is asked, at least once
    // a second, whether anyone still waits for the download; when no one does, it stops as
    // canceled (keeping a partial it can continue).
    StorageCompletion Run(const CurlTransferRequest& request, const BucketManifest* manifest,
                          const std::function<bool()>& abandoned = {});

    struct Document {
        enum class State { Found, Missing, Unreachable } state = State::Unreachable;
        std::string body;
        std::string detail;  // why it could not be read, for the log
    };
    // Reads a document of at most `maxBytes` whole.
    Document Fetch(const std::string& url, BucketAddress::Scheme scheme, size_t maxBytes);

    static StorageCompletion Canceled();
    static StorageCompletion Faulted(const StorageInnerError& error);

private:
    CURLM* multi;
    CURL* easy;
    const CurlStorageOptions& options;
    const std::atomic<bool>& stopping;
};

}  // namespace sc
