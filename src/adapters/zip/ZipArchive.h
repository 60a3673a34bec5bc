// SPDX-License-Identifier: Apache-2.0
#pragma once
// ZipArchive: extracts zip files with libzip. Every entry name is checked before anything is
// written: an absolute path, a drive letter, a backslash or ".." that climbs above the
// destination refuses the whole archive. Each file is written under a temporary name and renamed
// into place once complete, so a failed extraction never leaves a half-written file under its
// real name. Symbolic-link entries are written as plain files.

#include <string>

#include "ports/Archive.h"

namespace sc {

class ZipArchive : public IArchive {
public:
    void ExtractToDirectory(const std::string& zipPath, const std::string& destDir) override;

    // The entry's path relative to the destination, normalised ("a/./b/../c.mp4" -> "a/c.mp4";
    // "" for an entry such as "./"). Throws ArchiveError naming `zipPath` and the entry when
    // the entry would land outside the destination.
    static std::string SafeRelativePath(const std::string& zipPath, const std::string& entryName);
};

}  // namespace sc
