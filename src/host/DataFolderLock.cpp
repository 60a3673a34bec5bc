// SPDX-License-Identifier: Apache-2.0
#include "host/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Log.h"

namespace sc {

// Opens or creates the lock file and takes a non-blocking exclusive flock on its descriptor, which
// the object keeps until its destructor closes it. A lock held elsewhere throws; failing to open
// or lock for another reason is logged and leaves fd_ at -1, so construction still succeeds.
DataFolderLock::DataFolderLock(const std::string& folder, const std::string& shownFolder) {
    const std::string path = folder + "/" + kFileName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder that cannot be written may still hold the file from an earlier run.
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        log::Debug("{} not locked: {}", folder, std::strerror(errno));
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error != EWOULDBLOCK) {
        log::Debug("{} not locked: {}", folder, std::strerror(error));
        return;
    }
    throw DataFolderInUse("Sound Cards is already open with the data folder " + shownFolder +
                          "; only one copy can use it at a time.");
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sc
