#pragma once
// The typed exception the storage client raises inside a transfer; it carries the inner error
// that the download's completion reports.

#include <stdexcept>

#include "platform/Storage.h"

namespace sc {

class StorageFailure : public std::runtime_error {
public:
    explicit StorageFailure(StorageInnerError error)
        : std::runtime_error(error.message), error(std::move(error)) {
        this->error.isStorageError = true;
    }
    static StorageFailure Message(std::string message) {
        StorageInnerError e;
        e.message = std::move(message);
        return StorageFailure(std::move(e));
    }

    const StorageInnerError& Error() const { return error; }

private:
    StorageInnerError error;
};

}  // namespace sc
