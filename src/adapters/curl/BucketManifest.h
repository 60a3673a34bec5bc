// SPDX-License-Identifier: Apache-2.0
#pragma once
// The bucket's optional manifest, "manifest.json" at its root: the size and SHA-256 of each
// object, so that a download can be checked whatever the server's headers say.
//
//   {"objects": [{"path": "videos/pack1_video_01.mp4", "size": 123456, "sha256": "<hex>"}, ...]}
//
// Paths are relative to the bucket's root, without a leading '/'; hashes are 64 lowercase hex
// digits.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sc {

inline constexpr std::string_view kBucketManifestPath = "manifest.json";

struct ManifestEntry {
    int64_t size = 0;
    std::string sha256;
};

class BucketManifest {
public:
    // Throws std::runtime_error saying what is wrong (the first bad entry) when `json` is not a
    // manifest in the form above.
    static BucketManifest Parse(std::string_view json);

    // The entry of `objectPath` (leading '/' ignored); null when the manifest does not list it.
    const ManifestEntry* Find(std::string_view objectPath) const;
    size_t Count() const { return entries.size(); }

private:
    std::unordered_map<std::string, ManifestEntry> entries;
};

}  // namespace sc
