/*
 * Writes a download into a uniquely named file beside its destination and renames it over the
 * destination at the end. The constructor creates the file, Write appends to it, and Commit closes
 * and renames it, after which there is no descriptor left to write to. Until the committed flag is
 * set, the destructor closes and deletes the temporary file, so an error thrown by Commit leaves
 * the caller nothing to remove.
 */
#include "platform/curl/TempDestinationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/curl/StorageFailure.h"

namespace sc {
namespace {

StorageFailure FileError(const std::string& what, int error) {
    StorageInnerError e;
    e.message = what + ": " + std::strerror(error);
    e.noSpace = error == ENOSPC;
    return StorageFailure(std::move(e));
}

}  // namespace

TempDestinationFile::TempDestinationFile(std::string destination,
                                         std::function<int(int64_t)> writeFault)
    : destinationPath(std::move(destination)), writeFault(std::move(writeFault)) {
    const size_t slash = destinationPath.rfind('/');
    // "/a.mp4" has its slash at 0, so the folder is "/" rather than an empty string; "clips/"
    // leaves an empty name and is refused below.
    const std::string folder = slash == 0 ? "/" : destinationPath.substr(0, slash);
    const std::string name = destinationPath.substr(slash + 1);
    if (slash == std::string::npos || name.empty()) {
        throw StorageFailure::Message("Destination is not a file path: \"" + destinationPath +
                                      "\"");
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw StorageFailure::Message("Destination folder does not exist: " + folder);
    }

    // Staying in the destination's folder keeps the rename within one file system, where it
    // replaces an old file in one step.
    std::string pattern = destinationPath + ".part-XXXXXX";
    // mkostemp fills in the X's in place, so it needs a writable, NUL-terminated copy, which then
    // holds the real name.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        throw FileError("Could not create a temporary file in " + folder, errno);
    }
    tempPath = buffer.data();
    // mkostemp makes the file private; a stored clip is an ordinary data file.
    ::fchmod(fd, 0644);
}

TempDestinationFile::~TempDestinationFile() {
    if (committed) return;
    CloseFile();
    if (!tempPath.empty()) ::unlink(tempPath.c_str());
}

bool TempDestinationFile::Write(const char* data, size_t size) {
    while (size > 0) {
        if (writeFault) {
            if (const int injected = writeFault(bytesWritten); injected != 0) {
                writeErrno = injected;
                return false;
            }
        }
        // write may take fewer bytes than asked: if 600 of 1000 go out, the loop comes round for
        // the other 400.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            writeErrno = errno;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        bytesWritten += written;
    }
    return true;
}

void TempDestinationFile::Commit(bool sync) {
    if (sync && ::fdatasync(fd) != 0) {
        throw FileError("Could not write " + tempPath, errno);
    }
    // close() is where some file systems report a deferred write failure.
    const int closed = ::close(fd);
    // Cleared before the result is checked, so that the destructor does not close the same number
    // again when this throws.
    fd = -1;
    if (closed != 0) {
        throw FileError("Could not write " + tempPath, errno);
    }
    if (::rename(tempPath.c_str(), destinationPath.c_str()) != 0) {
        throw FileError("Could not move the download into place at " + destinationPath, errno);
    }
    committed = true;
}

void TempDestinationFile::CloseFile() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace sc
