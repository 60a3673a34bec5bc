// SPDX-License-Identifier: Apache-2.0
#pragma once
// The typed exception the storage client raises inside a transfer: the inner error the
// download's completion reports (a short message for people) and the detail for the log.

#include <stdexcept>
#include <string>

#include "ports/Storage.h"

namespace sc {

// The messages people see. Each names what happened, not how.
namespace storage_text {
inline constexpr const char* kUnreachable = "Could not reach the server.";
inline constexpr const char* kInsecure = "Could not make a safe connection to the server.";
inline constexpr const char* kCutShort = "The download was cut short.";
inline constexpr const char* kTooSlow = "The download was too slow.";
inline constexpr const char* kTooLarge = "The server sent a file too large to be a clip.";
inline constexpr const char* kNotAClip = "The server sent something that is not a clip.";
inline constexpr const char* kDamaged = "The download arrived damaged.";
inline constexpr const char* kNoSpace = "There is not enough space on this device.";
inline constexpr const char* kWriteFailed = "The clip could not be saved on this device.";
inline constexpr const char* kBadAddress = "The clip server's address is not usable.";
inline constexpr const char* kBadDestination = "The clip's place on this device is not usable.";
inline constexpr const char* kUnsafeRedirect = "The server sent the download to an unsafe address.";
inline constexpr const char* kTooManyRedirects = "The server sent the download round in circles.";
inline constexpr const char* kNoSuchFile = "The bucket has no such clip.";
inline constexpr const char* kBusy = "The clip is being fetched by another copy of the app.";
inline constexpr const char* kOther = "The download failed.";
// "The server has no such clip (404).", "The server is busy; try again later (503).", ...
std::string ForStatus(long status);
StorageErrorKind KindForStatus(long status);
}  // namespace storage_text

class StorageFailure : public std::runtime_error {
public:
    StorageFailure(StorageErrorKind kind, std::string message, std::string detail,
                   int httpStatus = 0)
        : std::runtime_error(message), detail(std::move(detail)) {
        error.isStorageError = true;
        error.kind = kind;
        error.message = std::move(message);
        error.httpStatus = httpStatus;
        error.noSpace = kind == StorageErrorKind::NoSpace;
    }

    const StorageInnerError& Error() const { return error; }
    const std::string& Detail() const { return detail; }

private:
    StorageInnerError error;
    std::string detail;
};

}  // namespace sc
