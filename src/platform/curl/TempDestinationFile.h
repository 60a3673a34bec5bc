#pragma once
// The temporary file a download is written to, beside its destination ("NAME.part-XXXXXX").
// Commit() renames it into place; destruction without a commit removes it, so an existing
// destination is never touched by a failed download.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sc {

class TempDestinationFile {
public:
    // Throws StorageFailure when the destination's folder is missing or the file cannot be made.
    TempDestinationFile(std::string destinationPath, std::function<int(int64_t)> writeFault);
    ~TempDestinationFile();
    TempDestinationFile(const TempDestinationFile&) = delete;
    TempDestinationFile& operator=(const TempDestinationFile&) = delete;

    // Writes all of `data`; false on failure, with the errno kept in WriteErrno().
    bool Write(const char* data, size_t size);
    // Flushes (when asked), closes and renames over the destination. Throws StorageFailure.
    void Commit(bool sync);

    const std::string& Path() const { return tempPath; }
    const std::string& DestinationPath() const { return destinationPath; }
    int64_t BytesWritten() const { return bytesWritten; }
    int WriteErrno() const { return writeErrno; }

private:
    void CloseFile();

    std::string destinationPath;
    std::string tempPath;
    std::function<int(int64_t)> writeFault;
    int fd = -1;
    int64_t bytesWritten = 0;
    int writeErrno = 0;
    bool committed = false;
};

}  // namespace sc
