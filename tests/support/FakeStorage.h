// SPDX-License-Identifier: Apache-2.0
#pragma once
// FakeStorage: an IStorage that records every download and lets the test play the storage
// client's side: progress reports, success (the object is written to its destination the way the
// real client does it: a temporary file renamed into place), failure and cancellation. The
// handlers run on whatever thread the test calls from, so hand-over tests call them from a
// std::thread.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/Storage.h"

namespace sc::test {

struct FakeDownload {
    std::string objectPath;   // the reference's path in the bucket
    std::string destination;  // the file URI handed to the client
    std::function<void(const StorageProgress&)> progress;
    std::function<void(const StorageCompletion&)> completion;
    bool completed = false;
    bool cancelRequested = false;  // its reference's Cancel() was called

    // The destination as a plain file path (the "file://" scheme removed).
    std::string DestinationPath() const {
        const std::string scheme = "file://";
        return destination.rfind(scheme, 0) == 0 ? destination.substr(scheme.size()) : destination;
    }

    void Progress(int64_t transferred, int64_t total) const { progress({transferred, total}); }

    // Writes `content` into place and reports success.
    void Succeed(const std::string& content = "clip") {
        const std::filesystem::path target = DestinationPath();
        const std::filesystem::path temp = target.string() + ".part";
        {
            std::ofstream out(temp, std::ios::binary);
            out << content;
        }
        std::filesystem::rename(temp, target);
        Complete({});
    }

    // A failure carrying an aggregate error; `inner` becomes its first inner error when given.
    void Fail(const std::string& aggregateMessage,
              std::optional<StorageInnerError> inner = std::nullopt) {
        StorageCompletion c;
        c.isFaulted = true;
        StorageAggregateError error{aggregateMessage, {}};
        if (inner) error.innerErrors.push_back(*inner);
        c.exception = error;
        Complete(c);
    }

    // A failure with no error attached.
    void FailBare() {
        StorageCompletion c;
        c.isFaulted = true;
        Complete(c);
    }

    void Cancel(std::optional<StorageAggregateError> error = std::nullopt) {
        StorageCompletion c;
        c.isCanceled = true;
        c.exception = std::move(error);
        Complete(c);
    }

    void Complete(const StorageCompletion& c) {
        completed = true;
        completion(c);
    }
};

inline StorageInnerError StorageErrorOf(std::string message, bool noSpace = false) {
    StorageInnerError e;
    e.isStorageError = true;
    e.message = std::move(message);
    e.noSpace = noSpace;
    return e;
}

class FakeStorage : public IStorage {
public:
    class Reference : public IStorageReference {
    public:
        Reference(FakeStorage& storage, std::string path)
            : storage_(storage), path_(std::move(path)) {}
        const std::string& Path() const override { return path_; }
        void GetFileAsync(const std::string& destinationFileUri,
                          std::function<void(const StorageProgress&)> progress,
                          std::function<void(const StorageCompletion&)> completion) override {
            auto download = std::make_shared<FakeDownload>();
            download->objectPath = path_;
            download->destination = destinationFileUri;
            download->progress = std::move(progress);
            download->completion = std::move(completion);
            std::lock_guard lock(storage_.mutex_);
            storage_.downloads_.push_back(download);
            started_.push_back(download);
        }
        // Only recorded: the test completes the download as it likes.
        void Cancel() override {
            std::lock_guard lock(storage_.mutex_);
            for (const auto& download : started_) download->cancelRequested = true;
        }

    private:
        FakeStorage& storage_;
        std::string path_;
        std::vector<std::shared_ptr<FakeDownload>> started_;
    };

    std::shared_ptr<IStorageReference> GetReference(const std::string& path) override {
        return std::make_shared<Reference>(*this, path);
    }

    size_t Count() const {
        std::lock_guard lock(mutex_);
        return downloads_.size();
    }
    FakeDownload& At(size_t i) {
        std::lock_guard lock(mutex_);
        return *downloads_.at(i);
    }
    FakeDownload& Last() {
        std::lock_guard lock(mutex_);
        return *downloads_.back();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<FakeDownload>> downloads_;
};

}  // namespace sc::test
