// SPDX-License-Identifier: Apache-2.0
#pragma once
// The storage client's last check of a downloaded clip: does the file open as a video container
// with at least one video stream this build can decode? A cheap look at the container's header,
// not a decode. Plugs into the storage port's file check (StorageFileCheck).

#include <string>

namespace sc {

// "" when `path` is a usable clip; otherwise why not, for the log.
std::string ProbeVideoFile(const std::string& path);

}  // namespace sc
