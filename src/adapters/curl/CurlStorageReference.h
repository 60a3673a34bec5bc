// SPDX-License-Identifier: Apache-2.0
#pragma once
// An object of a CurlStorage bucket. It keeps the storage's transfer pool alive, so it stays
// usable after the storage is gone: its downloads then complete as canceled.

#include <atomic>
#include <memory>
#include <string>

#include "adapters/curl/BucketAddress.h"
#include "ports/Storage.h"

namespace sc {

class CurlTransferPool;

class CurlStorageReference : public IStorageReference {
public:
    struct Target {
        std::string objectPath;
        std::string url;
        std::string bucket;  // the address without secrets
        BucketAddress::Scheme scheme = BucketAddress::Scheme::Http;
        std::string unusableBucket;  // why the bucket's address cannot be used; "" when it can
    };

    CurlStorageReference(Target target, std::shared_ptr<CurlTransferPool> pool);

    const std::string& Path() const override { return target.objectPath; }
    const std::string& Url() const { return target.url; }
    void GetFileAsync(const std::string& destinationFileUri,
                      std::function<void(const StorageProgress&)> progress,
                      std::function<void(const StorageCompletion&)> completion) override;
    void GetFileUnlessCurrentAsync(
        const std::string& destinationFileUri, std::function<void(const StorageProgress&)> progress,
        std::function<void(const StorageCompletion&)> completion) override;
    void Cancel() override;

private:
    void Submit(const std::string& destinationFileUri, bool unlessCurrent,
                std::function<void(const StorageProgress&)> progress,
                std::function<void(const StorageCompletion&)> completion);

    Target target;
    std::shared_ptr<CurlTransferPool> pool;
    // Shared with the listeners of every download started here.
    std::shared_ptr<std::atomic<bool>> canceled = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace sc
