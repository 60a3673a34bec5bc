// SPDX-License-Identifier: Apache-2.0
#pragma once
// The cloud storage port on libcurl: downloads from an http(s) bucket, a gs:// bucket through
// its public HTTPS endpoint, or a file:// folder, on a small pool of worker threads. Destroying
// the storage stops the pool: running and queued downloads complete as canceled.

#include <memory>
#include <optional>
#include <string>

#include "adapters/curl/BucketAddress.h"
#include "adapters/curl/CurlStorageOptions.h"
#include "ports/Storage.h"

namespace sc {

class CurlTransferPool;

class CurlStorage : public IStorage {
public:
    // `bucket` is empty when the address could not be used: `unusableReason` says why, and
    // every download fails with a storage error.
    CurlStorage(std::optional<BucketAddress> bucket, std::string unusableReason,
                CurlStorageOptions options);
    ~CurlStorage() override;

    std::shared_ptr<IStorageReference> GetReference(const std::string& path) override;
    int PendingDownloads() const override;

private:
    std::optional<BucketAddress> bucket;
    std::string unusableReason;
    std::shared_ptr<CurlTransferPool> pool;
};

// Never throws for the address: an address that is not an http://, https://, gs:// or file://
// one (or not a URL at all) gives a storage whose downloads fail like any other failure.
std::shared_ptr<IStorage> CreateCurlStorage(const std::string& bucketAddress,
                                            CurlStorageOptions options = {});

// Why `bucketAddress` cannot be used, in a sentence that never repeats a secret of it; "" when
// it can. For the host to check the setting once at start-up.
std::string CheckBucketAddress(const std::string& bucketAddress);

}  // namespace sc
