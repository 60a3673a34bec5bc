#pragma once
// One queued download: where from, where to and whom to tell.

#include <functional>
#include <string>

#include "platform/Storage.h"
#include "platform/curl/BucketAddress.h"

namespace sc {

struct CurlTransferRequest {
    std::string url;
    BucketAddress::Scheme scheme = BucketAddress::Scheme::Http;
    std::string destinationFileUri;
    std::function<void(const StorageProgress&)> progress;
    std::function<void(const StorageCompletion&)> completion;
};

}  // namespace sc
