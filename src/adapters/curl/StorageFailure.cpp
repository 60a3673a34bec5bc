// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/StorageFailure.h"

namespace sc::storage_text {

// Sorts an HTTP status into an error kind and words it for people. ForStatus switches on
// KindForStatus, so message and kind agree. Whatever is not matched counts as refused: 403 gives
// "The server refused the download (403)."
StorageErrorKind KindForStatus(long status) {
    if (status == 404 || status == 410) return StorageErrorKind::NotFound;
    if (status == 429 || status >= 500) return StorageErrorKind::ServerBusy;
    return StorageErrorKind::Refused;
}

std::string ForStatus(long status) {
    const std::string code = "(" + std::to_string(status) + ").";
    switch (KindForStatus(status)) {
        case StorageErrorKind::NotFound:
            return "The server has no such clip " + code;
        case StorageErrorKind::ServerBusy:
            return "The server is busy; try again later " + code;
        default:
            return "The server refused the download " + code;
    }
}

}  // namespace sc::storage_text
