// SPDX-License-Identifier: Apache-2.0
#include "adapters/zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace sc {
namespace {

namespace fs = std::filesystem;

// Each entry is read in pieces of this size, and the limits are checked once per piece.
constexpr size_t kChunkSize = 64 * 1024;

// zip_discard closes the archive without writing anything back, and the unique_ptr runs it on a
// normal return and on a throw alike.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
// The result of fclose is dropped here, which suits only the failure path. ExtractEntry closes a
// finished file itself so that it sees a failed flush.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The text is copied into a std::string before zip_error_fini, because the message may belong to
// the error object that call frees.
std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// What one extraction has written so far, against its limits.
struct Budget {
    // Held by reference, so the limits must outlive the budget. The total runs on across the
    // entries of one extraction.
    const ZipArchive::Limits& limits;
    int64_t total = 0;
};

// A stdio call can fail without setting errno. The callers set it to 0 first, so 0 here means that
// the system gave no reason.
std::string ErrnoText(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("write error");
}

// Writes one file entry to `target`; throws ArchiveError on failure (with the system's reason).
void ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& zipPath,
                  const std::string& name, const fs::path& target, Budget& budget) {
    // Always throws. The code after each call relies on that, for example to use `entry` without
    // another null check.
    auto fail = [&](const std::string& problem) {
        throw ArchiveError(zipPath + ": entry \"" + name + "\": " + problem);
    };
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) fail(zip_strerror(archive));

    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(target.c_str(), "wb"));
    if (!out) fail("cannot create it: " + ErrnoText(errno));
    std::vector<char> buffer(kChunkSize);
    int64_t written = 0;
    while (true) {
        zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        // Damaged data shows up as a negative count. Zero means the end of the entry, and a read
        // shorter than the buffer is normal.
        if (got < 0) fail(zip_file_strerror(entry.get()));
        if (got == 0) break;
        // Both counts grow before the write, so the piece that passes a limit never reaches the
        // disk. With the default 256 MiB per entry, 4096 full pieces are exactly the limit and
        // still pass; one more byte throws.
        written += got;
        budget.total += got;
        // Counted as it expands: the sizes an archive states can be anything.
        if (written > budget.limits.maxEntryBytes)
            fail("expands past " + std::to_string(budget.limits.maxEntryBytes) +
                 " bytes, more than an entry may have");
        if (budget.total > budget.limits.maxTotalBytes)
            fail("the archive expands past " + std::to_string(budget.limits.maxTotalBytes) +
                 " bytes, more than it may have");
        errno = 0;
        if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out.get()) !=
            static_cast<size_t>(got))
            fail("cannot write it: " + ErrnoText(errno));
    }
    errno = 0;
    // Buffered bytes may reach the disk only in fclose, so a full disk can first show here.
    // release() gives up ownership beforehand, which keeps FileCloser from closing the file a
    // second time.
    if (std::fclose(out.release()) != 0) fail("cannot write it: " + ErrnoText(errno));
}

// Removes the working folder of an extraction (and the destination, when the extraction made it
// and nothing else is in it) whatever happens, unless it is kept.
struct Cleanup {
    // The staging folder lies inside the destination, so it has to go first: fs::remove deletes
    // only an empty folder. The staging folder is also removed after a success, when only leftover
    // folders are in it. Errors are ignored because a destructor must not throw during unwinding.
    fs::path staging;
    fs::path createdDest;
    ~Cleanup() {
        std::error_code ignored;
        if (!staging.empty()) fs::remove_all(staging, ignored);
        if (!createdDest.empty()) fs::remove(createdDest, ignored);  // only when empty
    }
};

}  // namespace

// Splits the name at '/', drops empty and "." parts, and lets ".." take back the part before it.
// "a/../b" gives "b", while "a/../../b" is refused, since the second ".." finds no part left to
// take back.
std::string ZipArchive::SafeRelativePath(const std::string& zipPath, const std::string& entryName) {
    auto refuse = [&](const char* why) {
        throw ArchiveError(zipPath + ": entry \"" + entryName +
                           "\" would land outside the destination (" + why + ")");
    };
    // Only '/' splits the name below, so "..\x" would otherwise pass as one ordinary part.
    if (entryName.find('\\') != std::string::npos) refuse("backslash in the name");
    if (!entryName.empty() && entryName[0] == '/') refuse("absolute path");
    // The cast matters because isalpha is undefined for negative char values, which non-ASCII
    // names can hold. A relative name such as "a:b" is refused as well.
    if (entryName.size() >= 2 && std::isalpha(static_cast<unsigned char>(entryName[0])) &&
        entryName[1] == ':')
        refuse("drive letter");

    std::vector<std::string> parts;
    size_t start = 0;
    // `<=` lets the last part through, and an empty name makes one pass. For "a/" the second pass
    // starts at 2, the size of the name, where substr still gives a valid empty part that is
    // skipped.
    while (start <= entryName.size()) {
        size_t end = entryName.find('/', start);
        if (end == std::string::npos) end = entryName.size();
        std::string part = entryName.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) refuse("\"..\" climbs above it");
            parts.pop_back();
        } else {
            parts.push_back(std::move(part));
        }
    }
    std::string relative;
    for (const std::string& part : parts) {
        if (!relative.empty()) relative += '/';
        relative += part;
    }
    return relative;
}

// Works in three passes over the entries: plan and check, write into the staging folder, then move
// into place. Each failure throws ArchiveError, and Cleanup removes the working folder on the way
// out.
void ZipArchive::ExtractToDirectory(const std::string& zipPath, const std::string& destDir) {
    int openError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    // ZIP_CHECKCONS refuses the archive without saying which name is repeated, so it is opened
    // again without that check just to walk the names. If the walk finds no repeat, the general
    // error text is thrown.
    if (!archive && openError == ZIP_ER_EXISTS) {
        // Two entries of one name: say which.
        archive.reset(zip_open(zipPath.c_str(), ZIP_RDONLY, &openError));
        std::set<std::string> seen;
        const zip_int64_t count = archive ? zip_get_num_entries(archive.get(), 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
            if (name && !seen.insert(name).second)
                throw ArchiveError(zipPath + ": entry \"" + name + "\" is in the archive twice");
        }
        throw ArchiveError(zipPath + ": " + OpenErrorText(ZIP_ER_EXISTS));
    }
    if (!archive) throw ArchiveError(zipPath + ": " + OpenErrorText(openError));

    // Every name and stated size is checked before the first byte is written.
    struct Planned {
        zip_uint64_t index;
        std::string name;
        std::string relative;
        bool isFolder;
    };
    std::vector<Planned> plan;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // Checked before the loop, so the limit also bounds the size of the plan.
    if (count > limits_.maxEntries)
        throw ArchiveError(zipPath + ": " + std::to_string(count) + " entries, more than the " +
                           std::to_string(limits_.maxEntries) + " an archive may have");
    int64_t stated = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (name == nullptr)
            throw ArchiveError(zipPath + ": entry " + std::to_string(i) + ": " +
                               zip_strerror(archive.get()));
        const std::string entryName = name;
        // A trailing '/' is the only sign of a folder used here, and SafeRelativePath drops it, so
        // it is read from the original name.
        Planned entry{index, entryName, SafeRelativePath(zipPath, entryName),
                      !entryName.empty() && entryName.back() == '/'};
        // A file named "x/.." normalises to "", which would make the staging folder itself the
        // file to write.
        if (!entry.isFolder && entry.relative.empty())
            throw ArchiveError(zipPath + ": entry \"" + entryName + "\": a file without a name");
        zip_stat_t info;
        if (!entry.isFolder && zip_stat_index(archive.get(), index, 0, &info) == 0 &&
            (info.valid & ZIP_STAT_SIZE)) {
            // A stated size is an unsigned 64-bit number. Capping it at half the int64_t range
            // keeps the cast from turning negative, so an enormous claim still compares as too
            // large.
            const auto size = static_cast<int64_t>(
                std::min<zip_uint64_t>(info.size, std::numeric_limits<int64_t>::max() / 2));
            if (size > limits_.maxEntryBytes)
                throw ArchiveError(zipPath + ": entry \"" + entryName +
                                   "\": " + std::to_string(size) + " bytes, more than the " +
                                   std::to_string(limits_.maxEntryBytes) + " an entry may have");
            stated += size;
        }
        plan.push_back(std::move(entry));
    }
    // An early refusal on stated sizes alone. Entries that state none add nothing here and are
    // counted by ExtractEntry as they expand.
    if (stated > limits_.maxTotalBytes)
        throw ArchiveError(zipPath + ": expands to " + std::to_string(stated) +
                           " bytes, more than the " + std::to_string(limits_.maxTotalBytes) +
                           " an archive may have");

    std::error_code error;
    Cleanup cleanup;
    // Must be asked before create_directories, after which the folder exists either way.
    if (!fs::exists(destDir, error)) cleanup.createdDest = destDir;
    fs::create_directories(destDir, error);
    if (error) throw ArchiveError(zipPath + ": cannot create " + destDir + ": " + error.message());
    // mkdtemp replaces the X's in place, hence the writable string. Being inside the destination
    // normally keeps staging on the same filesystem, which rename needs.
    std::string staging = (fs::path(destDir) / (std::string(kStagingPrefix) + "XXXXXX")).string();
    if (::mkdtemp(staging.data()) == nullptr)
        throw ArchiveError(zipPath + ": cannot extract into " + destDir + ": " +
                           std::strerror(errno));
    cleanup.staging = staging;

    Budget budget{limits_};
    for (const Planned& entry : plan) {
        const fs::path target = fs::path(staging) / entry.relative;
        // An archive may hold "a/b.mp4" without an entry for "a/", so a file's parent folder is
        // created too.
        const fs::path folder = entry.isFolder ? target : target.parent_path();
        fs::create_directories(folder, error);
        if (error)
            throw ArchiveError(zipPath + ": entry \"" + entry.name +
                               "\": cannot create its folder: " + error.message());
        if (!entry.isFolder)
            ExtractEntry(archive.get(), entry.index, zipPath, entry.name, target, budget);
    }
    // All of it is there: into place, folders first, each file replacing one of its name.
    for (const Planned& entry : plan) {
        const fs::path target = fs::path(destDir) / entry.relative;
        const fs::path folder = entry.isFolder ? target : target.parent_path();
        fs::create_directories(folder, error);
        // Rename resets `error` when it succeeds, so it must not run after a failed
        // create_directories or that failure would be lost.
        if (!error && !entry.isFolder)
            fs::rename(fs::path(staging) / entry.relative, target, error);
        if (error)
            throw ArchiveError(zipPath + ": entry \"" + entry.name + "\": cannot move it into " +
                               destDir + ": " + error.message());
    }
    // Cleanup would otherwise remove a new destination that is still empty, as after an archive
    // without entries.
    cleanup.createdDest.clear();
}

}  // namespace sc
