#pragma once
// An object of a CurlStorage bucket. It keeps the storage's transfer pool alive, so it stays
// usable after the storage is gone: its downloads then complete as canceled.

#include <memory>
#include <string>

#include "platform/Storage.h"
#include "platform/curl/BucketAddress.h"

namespace sc {

class CurlTransferPool;

class CurlStorageReference : public IStorageReference {
public:
    CurlStorageReference(std::string path, std::string url, BucketAddress::Scheme scheme,
                         std::shared_ptr<CurlTransferPool> pool);

    const std::string& Path() const override { return path; }
    const std::string& Url() const { return url; }
    void GetFileAsync(const std::string& destinationFileUri,
                      std::function<void(const StorageProgress&)> progress,
                      std::function<void(const StorageCompletion&)> completion) override;

private:
    std::string path;
    std::string url;
    BucketAddress::Scheme scheme;
    std::shared_ptr<CurlTransferPool> pool;
};

}  // namespace sc
