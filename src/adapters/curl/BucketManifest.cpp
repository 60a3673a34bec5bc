// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/BucketManifest.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace sc {
namespace {

// Reads a bucket's JSON manifest into a map from object path to size and hash, and looks objects
// up in it. Parse is all or nothing: the first entry that does not fit throws, so a finished
// manifest holds only checked entries. Hashes must be lowercase because they are later compared as
// plain text. Paths are stored without a leading slash, which is why Find strips slashes from its
// argument.
bool IsSha256Hex(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string_view WithoutLeadingSlashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return path;
}

}  // namespace

BucketManifest BucketManifest::Parse(std::string_view json) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown so that callers meet one exception type for bad syntax and bad contents.
        throw std::runtime_error(std::string("not JSON: ") + e.what());
    }
    // The order matters: operator[] would throw on a non-object, and would insert a null for a
    // missing key.
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
        throw std::runtime_error("expected an object with an \"objects\" array");
    }
    BucketManifest manifest;
    size_t index = 0;
    for (const nlohmann::json& object : document["objects"]) {
        const std::string where = "objects[" + std::to_string(index++) + "]";
        if (!object.is_object()) throw std::runtime_error(where + " is not an object");
        const auto path = object.find("path");
        const auto size = object.find("size");
        const auto sha = object.find("sha256");
        if (path == object.end() || !path->is_string() || path->get<std::string>().empty() ||
            path->get<std::string>().front() == '/') {
            throw std::runtime_error(where + ": \"path\" must be a relative object path");
        }
        // 1.0 and 1e3 are parsed as floating point and refused. A number above the int64_t range
        // turns negative in the conversion and is refused too.
        if (size == object.end() || !size->is_number_integer() || size->get<int64_t>() < 0) {
            throw std::runtime_error(where + ": \"size\" must be a whole number of bytes");
        }
        if (sha == object.end() || !sha->is_string() || !IsSha256Hex(sha->get<std::string>())) {
            throw std::runtime_error(where + ": \"sha256\" must be 64 lowercase hex digits");
        }
        ManifestEntry entry{size->get<int64_t>(), sha->get<std::string>()};
        const auto [found, added] = manifest.entries.emplace(path->get<std::string>(), entry);
        // emplace keeps the first entry, so an exact repeat is harmless and only a contradiction
        // is an error.
        if (!added && (found->second.size != entry.size || found->second.sha256 != entry.sha256)) {
            throw std::runtime_error(where + ": \"" + found->first +
                                     "\" is listed twice with different contents");
        }
    }
    return manifest;
}

// The pointer leads into the map, so it is good only while this manifest exists.
const ManifestEntry* BucketManifest::Find(std::string_view objectPath) const {
    const auto found = entries.find(std::string(WithoutLeadingSlashes(objectPath)));
    return found == entries.end() ? nullptr : &found->second;
}

}  // namespace sc
