// SPDX-License-Identifier: Apache-2.0
#pragma once
// DataFolderLock: one copy of the app per data folder. A second launch on a folder that a running
// copy holds (from the menu, while the first is still open) would otherwise write the same
// preference store and the same clips. The lock is an advisory lock on "soundcards.lock" in the
// folder, held as long as the object lives; it goes with the process, so a copy that was killed
// leaves nothing to clean up. A folder that cannot be written is not locked: nothing is saved
// there anyway.

#include <stdexcept>
#include <string>

namespace sc {

// Another copy of the app holds the data folder; the message is for people, in one line.
class DataFolderInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataFolderLock {
public:
    static constexpr const char* kFileName = "soundcards.lock";

    // Takes the lock of `folder` (which must exist). Throws DataFolderInUse when another process
    // holds it; `shownFolder` is how the message names the folder.
    DataFolderLock(const std::string& folder, const std::string& shownFolder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace sc
