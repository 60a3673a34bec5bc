#pragma once
// The cloud storage port on libcurl: downloads from an http(s) bucket, a gs:// bucket through
// its public HTTPS endpoint, or a file:// folder, on a small pool of worker threads. Destroying
// the storage stops the pool: running and queued downloads complete as canceled.

#include <memory>
#include <string>

#include "platform/Storage.h"
#include "platform/curl/BucketAddress.h"
#include "platform/curl/CurlStorageOptions.h"

namespace sc {

class CurlTransferPool;

class CurlStorage : public IStorage {
public:
    CurlStorage(BucketAddress bucket, CurlStorageOptions options);
    ~CurlStorage() override;

    std::shared_ptr<IStorageReference> GetReference(const std::string& path) override;
    int PendingDownloads() const override;
    const BucketAddress& Bucket() const { return bucket; }

private:
    BucketAddress bucket;
    std::shared_ptr<CurlTransferPool> pool;
};

// Throws std::invalid_argument when `bucketAddress` is not an http://, https://, gs:// or
// file:// address.
std::shared_ptr<IStorage> CreateCurlStorage(const std::string& bucketAddress,
                                            CurlStorageOptions options = {});

}  // namespace sc
