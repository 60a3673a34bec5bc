// SPDX-License-Identifier: Apache-2.0
#include "adapters/zip/ZipArchive.h"

#include <zip.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace sc {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPartSuffix = ".sc-part";
constexpr size_t kChunkSize = 64 * 1024;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Writes one file entry to `target` through a temporary file; throws ArchiveError on failure.
void ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& zipPath,
                  const std::string& name, const fs::path& target) {
    auto fail = [&](const std::string& problem) {
        throw ArchiveError(zipPath + ": entry \"" + name + "\": " + problem);
    };
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) fail(zip_strerror(archive));

    const fs::path part = fs::path(target.string() + kPartSuffix);
    std::error_code ignored;
    try {
        std::unique_ptr<std::FILE, FileCloser> out(std::fopen(part.c_str(), "wb"));
        if (!out) fail("cannot create " + part.string());
        std::vector<char> buffer(kChunkSize);
        while (true) {
            zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
            if (got < 0) fail(zip_file_strerror(entry.get()));
            if (got == 0) break;
            if (std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out.get()) !=
                static_cast<size_t>(got))
                fail("cannot write " + part.string());
        }
        if (std::fclose(out.release()) != 0) fail("cannot write " + part.string());
        std::error_code error;
        fs::rename(part, target, error);
        if (error) fail("cannot write " + target.string() + ": " + error.message());
    } catch (...) {
        fs::remove(part, ignored);
        throw;
    }
}

}  // namespace

std::string ZipArchive::SafeRelativePath(const std::string& zipPath, const std::string& entryName) {
    auto refuse = [&](const char* why) {
        throw ArchiveError(zipPath + ": entry \"" + entryName +
                           "\" would land outside the destination (" + why + ")");
    };
    if (entryName.find('\\') != std::string::npos) refuse("backslash in the name");
    if (!entryName.empty() && entryName[0] == '/') refuse("absolute path");
    if (entryName.size() >= 2 && std::isalpha(static_cast<unsigned char>(entryName[0])) &&
        entryName[1] == ':')
        refuse("drive letter");

    std::vector<std::string> parts;
    size_t start = 0;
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

void ZipArchive::ExtractToDirectory(const std::string& zipPath, const std::string& destDir) {
    int openError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(zipPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) throw ArchiveError(zipPath + ": " + OpenErrorText(openError));

    // Every name is checked before the first byte is written.
    struct Planned {
        zip_uint64_t index;
        std::string name;
        std::string relative;
    };
    std::vector<Planned> plan;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (name == nullptr)
            throw ArchiveError(zipPath + ": entry " + std::to_string(i) + ": " +
                               zip_strerror(archive.get()));
        plan.push_back({index, name, SafeRelativePath(zipPath, name)});
    }

    std::error_code error;
    fs::create_directories(destDir, error);
    if (error) throw ArchiveError(zipPath + ": cannot create " + destDir + ": " + error.message());

    for (const Planned& entry : plan) {
        const bool isFolder = !entry.name.empty() && entry.name.back() == '/';
        const fs::path target = fs::path(destDir) / entry.relative;
        const fs::path folder = isFolder ? target : target.parent_path();
        fs::create_directories(folder, error);
        if (error)
            throw ArchiveError(zipPath + ": entry \"" + entry.name + "\": cannot create " +
                               folder.string() + ": " + error.message());
        if (isFolder) continue;
        if (entry.relative.empty())
            throw ArchiveError(zipPath + ": entry \"" + entry.name + "\": a file without a name");
        ExtractEntry(archive.get(), entry.index, zipPath, entry.name, target);
    }
}

}  // namespace sc
