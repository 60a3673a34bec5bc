// SPDX-License-Identifier: Apache-2.0
#pragma once
// What the client knows about the clips it stored in a folder: for each file, the object it came
// from, the server's ETag, and the file's size and modification time as stored, so that a later
// run can ask the server whether the object changed (If-None-Match) and trust the answer only
// for a file that is still the one it stored. Kept in one small file in the folder
// (".clip-validators.json"), replaced whole on each change through a temporary file of its own
// (".clip-validators.json.XXXXXX"); a change holds a lock on the folder, so changes made by
// other processes at the same time are all kept.

#include <cstdint>
#include <optional>
#include <string>

namespace sc {

inline constexpr const char* kStoredValidatorsFile = ".clip-validators.json";

struct StoredValidator {
    std::string object;  // the object's path in the bucket
    std::string bucket;  // the bucket's address without secrets
    std::string etag;
    std::string sha256;  // as the manifest gave it when the file was checked against it; or ""
    int64_t size = 0;
    int64_t modifiedNs = 0;
};

class StoredValidators {
public:
    // The validator of `fileName` in `folder`, only while the file there is still the one that
    // was stored (same size and modification time).
    static std::optional<StoredValidator> Find(const std::string& folder,
                                               const std::string& fileName);
    // Records `fileName` as just stored; its size and time are read from the file.
    static void Put(const std::string& folder, const std::string& fileName,
                    StoredValidator validator);
    // Drops the entries of files that are gone or changed; the number dropped.
    static int Prune(const std::string& folder);
};

// The file's size and modification time (ns); false when it is not a regular file.
bool FileStamp(const std::string& path, int64_t& size, int64_t& modifiedNs);

}  // namespace sc
