// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/CurlStorage.h"

#include <stdexcept>

#include "adapters/curl/BucketManifest.h"
#include "adapters/curl/CurlStorageReference.h"
#include "adapters/curl/CurlTransferPool.h"
#include "base/Log.h"

namespace sc {

// Ties a parsed bucket address to a shared transfer pool and hands out references that download
// through it. An unusable address still produces a working object: the reason travels with each
// reference, so the failure appears at download time and not at creation. Without a bucket the
// manifest URL is empty and the scheme passed is only a placeholder.
CurlStorage::CurlStorage(std::optional<BucketAddress> bucketAddress, std::string reason,
                         CurlStorageOptions options)
    : bucket(std::move(bucketAddress)), unusableReason(std::move(reason)) {
    const std::string manifestUrl = bucket ? bucket->ObjectUrl(kBucketManifestPath) : std::string();
    pool = CurlTransferPool::Create(std::move(options), manifestUrl,
                                    bucket ? bucket->GetScheme() : BucketAddress::Scheme::Http);
}

// References share ownership of the pool and may outlive the storage, so releasing the pointer
// alone would not end the transfers.
CurlStorage::~CurlStorage() {
    pool->Stop();
}

// Makes no request; the object's URL is worked out here and the reference keeps the pool alive.
std::shared_ptr<IStorageReference> CurlStorage::GetReference(const std::string& path) {
    CurlStorageReference::Target target;
    target.objectPath = path;
    if (bucket) {
        target.url = bucket->ObjectUrl(path);
        target.bucket = bucket->RedactedBaseUrl();
        target.scheme = bucket->GetScheme();
    } else {
        target.unusableBucket = unusableReason;
    }
    return std::make_shared<CurlStorageReference>(std::move(target), pool);
}

int CurlStorage::PendingDownloads() const {
    return pool ? pool->Pending() : 0;
}

std::shared_ptr<IStorage> CreateCurlStorage(const std::string& bucketAddress,
                                            CurlStorageOptions options) {
    try {
        BucketAddress bucket = BucketAddress::Parse(bucketAddress);
        log::Info("Storage bucket: {}", bucket.RedactedBaseUrl());
        return std::make_shared<CurlStorage>(std::move(bucket), std::string(), std::move(options));
    } catch (const std::invalid_argument& e) {
        // The host says so once at start-up; each download fails with a storage error.
        log::Debug("Storage bucket not usable: {}", e.what());
        return std::make_shared<CurlStorage>(std::nullopt, e.what(), std::move(options));
    }
}

std::string CheckBucketAddress(const std::string& bucketAddress) {
    try {
        // Only whether this throws matters; the parsed address is discarded.
        BucketAddress::Parse(bucketAddress);
        return {};
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
}

}  // namespace sc
