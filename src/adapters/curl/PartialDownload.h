// SPDX-License-Identifier: Apache-2.0
#pragma once
// The partial file of a download, kept beside its destination under a stable name
// ("NAME.partial"), with a small record of what it is a part of ("NAME.partial.json": the
// object, the validator the server gave, the whole length and any hash the server published).
// A later download of the same object continues it with a ranged request. Only this class writes
// either file; the record is always removed before the data it describes changes, so a record
// never describes bytes of another version. The partial is locked while a download writes it, and
// until it has been renamed into place, so two processes never write the same one, nor one the
// clip that another has just finished.
//
// Writes are flushed behind as they arrive (a few MiB at a time, Linux), so that the flush before
// the rename finds little left. Every few writes the free space is looked at: a write that would
// leave the file system with less than its reserve fails as a full disk would.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sc {

struct PartialRecord {
    std::string object;  // the object's path in the bucket
    std::string bucket;  // the bucket's address without secrets
    std::string etag;
    std::string lastModified;
    int64_t length = -1;  // the whole object's; -1 when the server did not say
    std::string md5;      // base64, "" when not published
    std::string crc32c;   // base64, "" when not published

    // The value for If-Range: a strong ETag, else the Last-Modified date; "" when neither.
    std::string IfRangeValue() const;

    // The record file's text, and back; nullopt for a damaged record or one with no validator.
    std::string ToJson() const;
    static std::optional<PartialRecord> FromJson(const std::string& text);

    bool operator==(const PartialRecord&) const = default;
};

inline constexpr const char* kPartialSuffix = ".partial";
inline constexpr const char* kPartialRecordSuffix = ".partial.json";

class PartialDownload {
public:
    struct Options {
        std::function<int(int64_t)> writeFault;  // see CurlStorageOptions
        bool writeBehind = false;
        int64_t minFreeBytes = 0;  // the free space writing must leave on the file system
        std::function<void(const std::string&)> beforeRename;  // see CurlStorageOptions
    };
    // Opens the partial of `destinationPath` if there is one (it is created only when the data
    // starts). Throws StorageFailure when the destination's folder is unusable or another
    // process holds the partial.
    PartialDownload(std::string destinationPath, Options options);
    // Closes the file; the partial and its record stay as they are (see Discard, Commit).
    ~PartialDownload();
    PartialDownload(const PartialDownload&) = delete;
    PartialDownload& operator=(const PartialDownload&) = delete;

    // The bytes already there and what they are, when both are usable for a resume.
    int64_t ExistingBytes() const { return existingBytes; }
    const std::optional<PartialRecord>& Record() const { return record; }

    // Starts over at byte 0. With a record the partial can be continued later; without one it
    // is removed on failure. Throws StorageFailure.
    void StartOver(std::optional<PartialRecord> newRecord);
    // Continues from `offset` (at most the bytes there), keeping the record. Throws
    // StorageFailure.
    void ContinueAt(int64_t offset);

    // Throws StorageFailure (NoSpace) unless the folder keeps its reserve free after `bytes`
    // more are written.
    void EnsureSpaceFor(int64_t bytes) const;
    // Appends all of `data`; false on failure, with the errno kept in WriteErrno() (ENOSPC also
    // when the write would eat into the reserve: then OutOfReserve() is true).
    bool Write(const char* data, size_t size);
    int64_t Size() const { return size; }
    int WriteErrno() const { return writeErrno; }
    bool OutOfReserve() const { return outOfReserve; }
    const std::string& PartialPath() const { return partialPath; }
    const std::string& DestinationPath() const { return destinationPath; }

    // Flushes (when asked), closes and renames the partial over the destination; removes the
    // record. Throws StorageFailure.
    void Commit(bool sync);
    // Removes the partial and its record.
    void Discard();
    // After a failure: keeps the partial when its record makes it resumable, else discards it.
    void KeepOrDiscard();

private:
    // Opens and locks the partial; -1 when there is none and `flags` do not create it. Throws
    // StorageFailure.
    int OpenLocked(int flags);
    // The free bytes of the destination's file system; -1 when it cannot be told.
    int64_t FreeBytes() const;
    void OpenForWriting();
    void RemoveRecord();
    void WriteRecord();
    void Close();

    std::string destinationPath;
    std::string partialPath;
    std::string recordPath;
    std::string folder;
    Options options;
    int fd = -1;
    int64_t existingBytes = 0;
    std::optional<PartialRecord> record;
    int64_t size = 0;
    int64_t flushedUpTo = 0;
    int64_t spaceCheckedAt = -1;  // the size at the last look at the free space
    int writeErrno = 0;
    bool outOfReserve = false;
    bool finished = false;
};

}  // namespace sc
