// SPDX-License-Identifier: Apache-2.0
#pragma once
// ZipArchive: extracts zip files with libzip. Every entry name is checked before anything is
// written: an absolute path, a drive letter, a backslash or ".." that climbs above the
// destination refuses the whole archive, and so does a name that is there twice. What an archive
// expands to is bounded, each entry and the whole (an archive may say any size and expand past
// it). Everything is extracted into a hidden folder inside the destination first and moved into
// place only once all of it has been written, so a failed extraction (a bound passed, a full
// disk, a damaged entry) leaves nothing behind. Symbolic-link entries are written as plain files.

#include <cstdint>
#include <string>

#include "ports/Archive.h"

namespace sc {

class ZipArchive : public IArchive {
public:
    struct Limits {
        int64_t maxEntryBytes = int64_t{256} * 1024 * 1024;  // as large as a clip may be
        int64_t maxTotalBytes = int64_t{4} * 1024 * 1024 * 1024;
        int64_t maxEntries = 100000;
    };

    ZipArchive() = default;
    explicit ZipArchive(Limits limits) : limits_(limits) {}

    void ExtractToDirectory(const std::string& zipPath, const std::string& destDir) override;

    // The entry's path relative to the destination, normalised ("a/./b/../c.mp4" -> "a/c.mp4";
    // "" for an entry such as "./"). Throws ArchiveError naming `zipPath` and the entry when
    // the entry would land outside the destination.
    static std::string SafeRelativePath(const std::string& zipPath, const std::string& entryName);

    // The prefix of the hidden folder an extraction works in.
    static constexpr const char* kStagingPrefix = ".sc-extract-";

private:
    Limits limits_;
};

}  // namespace sc
