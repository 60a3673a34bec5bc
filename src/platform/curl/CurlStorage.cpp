/*
 * Joins a parsed bucket address to a transfer pool. References made here carry a finished URL and
 * a share of the pool, and downloads go from them straight to it.
 */
#include "platform/curl/CurlStorage.h"

#include "engine/log/Log.h"
#include "platform/curl/CurlStorageReference.h"
#include "platform/curl/CurlTransferPool.h"

namespace sc {

CurlStorage::CurlStorage(BucketAddress bucket, CurlStorageOptions options)
    : bucket(std::move(bucket)), pool(CurlTransferPool::Create(std::move(options))) {}

CurlStorage::~CurlStorage() {
    // Releasing the pointer would not be enough: references and running workers also hold the
    // pool.
    pool->Stop();
}

std::shared_ptr<IStorageReference> CurlStorage::GetReference(const std::string& path) {
    return std::make_shared<CurlStorageReference>(path, bucket.ObjectUrl(path), bucket.GetScheme(),
                                                  pool);
}

std::shared_ptr<IStorage> CreateCurlStorage(const std::string& bucketAddress,
                                            CurlStorageOptions options) {
    // Parsed first, so a bad address throws before any thread starts.
    BucketAddress bucket = BucketAddress::Parse(bucketAddress);
    log::Info("Storage bucket: {}", bucket.BaseUrl());
    return std::make_shared<CurlStorage>(std::move(bucket), std::move(options));
}

int CurlStorage::PendingDownloads() const {
    return pool ? pool->Pending() : 0;
}

}  // namespace sc
