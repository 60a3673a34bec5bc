// SPDX-License-Identifier: Apache-2.0
#pragma once
// ZIP archive extraction port.

#include <stdexcept>
#include <string>

namespace sc {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IArchive {
public:
    virtual ~IArchive() = default;
    // Extracts every entry of `zipPath` under `destDir`. Refuses (ArchiveError) an entry whose
    // path would land outside `destDir`; throws ArchiveError naming the file on any failure.
    virtual void ExtractToDirectory(const std::string& zipPath, const std::string& destDir) = 0;
};

}  // namespace sc
