#pragma once
// Cloud storage port: a bucket by address, object references by path, and downloads into a local
// file URI on a worker thread with progress reports and one completion.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sc {

struct StorageProgress {
    int64_t bytesTransferred = 0;
    int64_t totalByteCount = 0;  // 0 while unknown
};

// The error a failed download carries: an aggregate whose inner errors may include a storage error.
struct StorageInnerError {
    bool isStorageError = false;
    std::string message;
    int httpStatus = 0;    // 0 when the failure was not an HTTP status
    bool noSpace = false;  // the destination could not be written: no space left
};

struct StorageAggregateError {
    std::string message;
    std::vector<StorageInnerError> innerErrors;
};

struct StorageCompletion {
    bool isFaulted = false;
    bool isCanceled = false;
    std::optional<StorageAggregateError> exception;
};

class IStorageReference {
public:
    virtual ~IStorageReference() = default;
    virtual const std::string& Path() const = 0;
    // Starts the download and returns at once. `progress` and `completion` run on a worker thread;
    // `completion` runs exactly once. The destination is written only when the whole object has
    // arrived: the data goes to a temporary file beside it and is renamed into place.
    virtual void GetFileAsync(const std::string& destinationFileUri,
                              std::function<void(const StorageProgress&)> progress,
                              std::function<void(const StorageCompletion&)> completion) = 0;
};

class IStorage {
public:
    virtual ~IStorage() = default;
    virtual std::shared_ptr<IStorageReference> GetReference(const std::string& path) = 0;
    // Downloads started whose completion has not run yet.
    virtual int PendingDownloads() const { return 0; }
};

}  // namespace sc
