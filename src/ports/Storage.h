// SPDX-License-Identifier: Apache-2.0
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
    int64_t bytesTransferred = 0;  // of the whole object, counting bytes kept from before
    int64_t totalByteCount = 0;    // 0 while unknown
};

// What went wrong, for callers that act on the kind rather than on the text.
enum class StorageErrorKind {
    Other,
    Unreachable,     // no connection to the server
    CutShort,        // the transfer ended before the whole object had arrived
    NotFound,        // the bucket has no such object
    Refused,         // the server answered with an error (401, 403, 3xx that is not followed...)
    ServerBusy,      // 429, 5xx
    NotAClip,        // what arrived is not what the bucket is for (empty, not a video)
    Damaged,         // what arrived does not match its length or its hash
    NoSpace,         // the destination's disk is full
    WriteFailed,     // the destination could not be written
    BadAddress,      // the bucket address or the destination cannot be used
    UnsafeRedirect,  // the server sent the download from https to plain http
    Busy,            // another process is fetching the same clip
    TooLarge,        // the object is (or grew) larger than any clip may be
    TooSlow,         // the transfer went on too slowly to finish in reasonable time
};

// The error a failed download carries: an aggregate whose inner errors may include a storage error.
struct StorageInnerError {
    bool isStorageError = false;
    // Short and meant for people ("Could not reach the server."); the technical detail (address,
    // library error, status line) is in the log, with secrets removed.
    std::string message;
    int httpStatus = 0;    // 0 when the failure was not an HTTP status
    bool noSpace = false;  // the destination could not be written: no space left
    StorageErrorKind kind = StorageErrorKind::Other;
};

struct StorageAggregateError {
    std::string message;
    std::vector<StorageInnerError> innerErrors;
};

struct StorageCompletion {
    bool isFaulted = false;
    bool isCanceled = false;
    // A download that asked whether the object changed found the stored file current and kept
    // it; it is a success (neither faulted nor canceled).
    bool isNotModified = false;
    // Object bytes this download received over the network (0 for a kept file).
    int64_t bytesReceived = 0;
    std::optional<StorageAggregateError> exception;
};

// Checks a downloaded file before it is moved into place: "" when it may be used, otherwise why
// not (for the log; the download then fails as something that is not a clip). Runs on a worker.
using StorageFileCheck = std::function<std::string(const std::string& path)>;

class IStorageReference {
public:
    virtual ~IStorageReference() = default;
    virtual const std::string& Path() const = 0;
    // Starts the download and returns at once. `progress` and `completion` run on a worker thread;
    // `completion` runs exactly once. The destination is written only when the whole object has
    // arrived and has been checked: a file under the destination's name is always a whole one.
    // A second download into the same destination while one is under way joins it: it gets
    // the same progress reports and the same completion, and nothing is fetched twice.
    virtual void GetFileAsync(const std::string& destinationFileUri,
                              std::function<void(const StorageProgress&)> progress,
                              std::function<void(const StorageCompletion&)> completion) = 0;
    // As GetFileAsync, but when the destination holds the file a download of this object stored
    // and its validator is known, the server is asked whether the object changed: an unchanged
    // one completes with isNotModified and the file is kept; a changed one is downloaded and
    // replaces it. Without a stored validator this is a plain download.
    virtual void GetFileUnlessCurrentAsync(
        const std::string& destinationFileUri, std::function<void(const StorageProgress&)> progress,
        std::function<void(const StorageCompletion&)> completion) {
        GetFileAsync(destinationFileUri, std::move(progress), std::move(completion));
    }
    // Gives up the downloads started through this reference: each completes soon, canceled. A
    // transfer that no other caller waits for stops; a partial it can continue later is kept,
    // and files stored before stay. Safe from any thread. Without support, downloads go on.
    virtual void Cancel() {}
};

class IStorage {
public:
    virtual ~IStorage() = default;
    // Never throws: a reference of a bucket whose address cannot be used fails its downloads.
    virtual std::shared_ptr<IStorageReference> GetReference(const std::string& path) = 0;
    // Downloads started whose completion has not run yet.
    virtual int PendingDownloads() const { return 0; }
};

}  // namespace sc
