// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/PartialDownload.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "adapters/curl/StorageFailure.h"

namespace sc {
namespace {

// Write-behind step: the kernel is asked to start writing each stretch of this size as soon as
// it is complete, so dirty pages never pile up for the final flush.
constexpr int64_t kWriteBehindBytes = 4 * 1024 * 1024;
// The free space is looked at again after this much has been written.
constexpr int64_t kSpaceCheckBytes = 1024 * 1024;

StorageFailure FileError(const std::string& what, int error) {
    const bool full = error == ENOSPC || error == EDQUOT;
    return StorageFailure(full ? StorageErrorKind::NoSpace : StorageErrorKind::WriteFailed,
                          full ? storage_text::kNoSpace : storage_text::kWriteFailed,
                          what + ": " + std::strerror(error));
}

}  // namespace

std::string PartialRecord::IfRangeValue() const {
    // If-Range takes only a strong validator; a weak ETag falls back to the date.
    if (!etag.empty() && !etag.starts_with("W/")) return etag;
    return lastModified;
}

std::string PartialRecord::ToJson() const {
    nlohmann::json json = {{"object", object}, {"bucket", bucket}, {"length", length}};
    if (!etag.empty()) json["etag"] = etag;
    if (!lastModified.empty()) json["lastModified"] = lastModified;
    if (!md5.empty()) json["md5"] = md5;
    if (!crc32c.empty()) json["crc32c"] = crc32c;
    return json.dump();
}

std::optional<PartialRecord> PartialRecord::FromJson(const std::string& text) {
    try {
        const nlohmann::json json = nlohmann::json::parse(text);
        PartialRecord record;
        record.object = json.at("object").get<std::string>();
        record.bucket = json.at("bucket").get<std::string>();
        record.etag = json.value("etag", "");
        record.lastModified = json.value("lastModified", "");
        record.length = json.value("length", int64_t{-1});
        record.md5 = json.value("md5", "");
        record.crc32c = json.value("crc32c", "");
        if (record.IfRangeValue().empty() || record.length < -1) return std::nullopt;
        return record;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // damaged (a run killed while writing it): start over
    }
}

PartialDownload::PartialDownload(std::string destination, Options options)
    : destinationPath(std::move(destination)), options(std::move(options)) {
    const size_t slash = destinationPath.rfind('/');
    if (slash == std::string::npos || slash + 1 == destinationPath.size()) {
        throw StorageFailure(StorageErrorKind::BadAddress, storage_text::kBadDestination,
                             "destination is not a file path: \"" + destinationPath + "\"");
    }
    folder = slash == 0 ? "/" : destinationPath.substr(0, slash);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw StorageFailure(StorageErrorKind::BadAddress, storage_text::kBadDestination,
                             "destination folder does not exist: " + folder);
    }
    partialPath = destinationPath + kPartialSuffix;
    recordPath = destinationPath + kPartialRecordSuffix;

    fd = OpenLocked(O_RDWR);
    if (fd < 0) {
        ::unlink(recordPath.c_str());  // a record without its partial describes nothing
        return;
    }
    if (::fstat(fd, &info) == 0) existingBytes = info.st_size;
    size = existingBytes;
    std::ifstream in(recordPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (in) record = PartialRecord::FromJson(text.str());
    if (record && record->length >= 0 && existingBytes > record->length) record.reset();
}

int PartialDownload::OpenLocked(int flags) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int opened = ::open(partialPath.c_str(), flags | O_CLOEXEC, 0644);
        if (opened < 0) {
            if (!(flags & O_CREAT)) return -1;
            throw FileError("could not create " + partialPath, errno);
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(opened);
            if (error == EWOULDBLOCK) {
                throw StorageFailure(StorageErrorKind::Busy, storage_text::kBusy,
                                     partialPath + " is being written by another process");
            }
            throw FileError("could not lock " + partialPath, error);
        }
        // Between the open and the lock, another process may have finished this partial and
        // renamed it into place: the descriptor is then the clip's, and must not be written.
        struct stat held {};
        struct stat named {};
        if (::fstat(opened, &held) == 0 && ::stat(partialPath.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return opened;
        }
        ::close(opened);
    }
    throw StorageFailure(StorageErrorKind::Busy, storage_text::kBusy,
                         partialPath + " keeps being replaced by another process");
}

int64_t PartialDownload::FreeBytes() const {
    struct statvfs info {};
    const int result = fd >= 0 ? ::fstatvfs(fd, &info) : ::statvfs(folder.c_str(), &info);
    if (result != 0) return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

void PartialDownload::EnsureSpaceFor(int64_t bytes) const {
    const int64_t free = FreeBytes();
    if (free < 0 || free - bytes >= options.minFreeBytes) return;
    throw StorageFailure(StorageErrorKind::NoSpace, storage_text::kNoSpace,
                         "the clip needs " + std::to_string(bytes) + " bytes in " + folder +
                             ", which has " + std::to_string(free) + " free and keeps " +
                             std::to_string(options.minFreeBytes) + " in reserve");
}

PartialDownload::~PartialDownload() {
    if (!finished) KeepOrDiscard();
}

void PartialDownload::OpenForWriting() {
    if (fd < 0) fd = OpenLocked(O_RDWR | O_CREAT);
}

void PartialDownload::StartOver(std::optional<PartialRecord> newRecord) {
    // The record goes first: were the run killed in between, the old record must not describe
    // the new bytes.
    RemoveRecord();
    OpenForWriting();
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        throw FileError("could not reset " + partialPath, errno);
    }
    size = 0;
    existingBytes = 0;
    flushedUpTo = 0;
    record = std::move(newRecord);
    if (record) WriteRecord();
}

void PartialDownload::ContinueAt(int64_t offset) {
    if (fd < 0 || offset > existingBytes) {
        throw StorageFailure(StorageErrorKind::Other, storage_text::kOther,
                             "no partial data to continue at byte " + std::to_string(offset));
    }
    if (::ftruncate(fd, offset) != 0 || ::lseek(fd, offset, SEEK_SET) != offset) {
        throw FileError("could not continue " + partialPath, errno);
    }
    size = offset;
    flushedUpTo = offset;
}

bool PartialDownload::Write(const char* data, size_t count) {
    if (spaceCheckedAt < 0 || size - spaceCheckedAt >= kSpaceCheckBytes) {
        spaceCheckedAt = size;
        const int64_t free = FreeBytes();
        if (free >= 0 && free - static_cast<int64_t>(count) < options.minFreeBytes) {
            writeErrno = ENOSPC;
            outOfReserve = true;
            return false;
        }
    }
    while (count > 0) {
        if (options.writeFault) {
            if (const int injected = options.writeFault(size); injected != 0) {
                writeErrno = injected;
                return false;
            }
        }
        const ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            writeErrno = errno;
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
        size += written;
    }
#ifdef __linux__
    if (options.writeBehind && size - flushedUpTo >= kWriteBehindBytes) {
        // Starts the write-out of the finished stretch and returns at once.
        ::sync_file_range(fd, flushedUpTo, size - flushedUpTo, SYNC_FILE_RANGE_WRITE);
        flushedUpTo = size;
    }
#endif
    return true;
}

void PartialDownload::Commit(bool sync) {
    if (sync && ::fdatasync(fd) != 0) throw FileError("could not write " + partialPath, errno);
    // Renamed while still locked: a copy that opened the partial meanwhile gets the lock only
    // once the file is the clip, and then sees that it is no longer the partial.
    if (options.beforeRename) options.beforeRename(partialPath);
    if (::rename(partialPath.c_str(), destinationPath.c_str()) != 0) {
        throw FileError("could not move the download into place at " + destinationPath, errno);
    }
    finished = true;
    RemoveRecord();
    // close() is where some file systems report a deferred write failure: the file under the
    // clip's name would not be whole.
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        const int error = errno;
        ::unlink(destinationPath.c_str());
        throw FileError("could not write " + destinationPath, error);
    }
}

void PartialDownload::Discard() {
    Close();
    ::unlink(partialPath.c_str());
    RemoveRecord();
    finished = true;
}

void PartialDownload::KeepOrDiscard() {
    if (record && size > 0) {
        Close();
        finished = true;
    } else {
        Discard();
    }
}

void PartialDownload::RemoveRecord() {
    if (::unlink(recordPath.c_str()) != 0 && errno != ENOENT) {
        // Never leave a record that may describe other bytes: without it the partial is junk.
        record.reset();
    }
}

void PartialDownload::WriteRecord() {
    const std::string text = record->ToJson();
    // One small write: a run killed around it leaves no record or a whole one (a torn one reads
    // as damaged, which starts over).
    const int out = ::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok =
        out >= 0 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(recordPath.c_str());
        record.reset();  // not resumable; the download goes on
    }
}

void PartialDownload::Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace sc
