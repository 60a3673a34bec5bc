// SPDX-License-Identifier: Apache-2.0
#pragma once
// What every extraction must keep to, whatever the archive: nothing outside the destination.

#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"

namespace sc::fuzz {

// `sandbox` holds the archive file and the destination folder and nothing else; afterwards it
// still holds only those two, and everything under the destination is a plain file or folder.
inline void CheckOnlyDestinationWritten(const std::filesystem::path& sandbox,
                                        const std::filesystem::path& archive,
                                        const std::filesystem::path& dest) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(sandbox)) {
        if (entry.path() != archive && entry.path() != dest)
            Broken("written beside the destination: " + entry.path().string());
    }
    std::error_code ec;
    if (!fs::exists(dest, ec)) return;
    for (auto it = fs::recursive_directory_iterator(dest); it != fs::recursive_directory_iterator();
         ++it) {
        const auto status = it->symlink_status();
        if (!fs::is_regular_file(status) && !fs::is_directory(status))
            Broken("not a plain file or folder: " + it->path().string());
        const fs::path relative = it->path().lexically_relative(dest);
        if (relative.empty() || *relative.begin() == "..")
            Broken("outside the destination: " + it->path().string());
    }
}

inline void ResetSandbox(const std::filesystem::path& sandbox) {
    std::filesystem::remove_all(sandbox);
    std::filesystem::create_directories(sandbox);
}

}  // namespace sc::fuzz
