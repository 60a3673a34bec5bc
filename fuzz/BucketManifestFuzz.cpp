// SPDX-License-Identifier: Apache-2.0
// The bucket manifest on arbitrary text: it is read or refused with one std::runtime_error, and a
// manifest that reads lists every object of the document with its size and SHA-256 as given
// (found with or without a leading '/').

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "adapters/curl/BucketManifest.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sc::BucketManifest manifest;
    try {
        manifest = sc::BucketManifest::Parse(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const nlohmann::json document = nlohmann::json::parse(text);
    const nlohmann::json& objects = document.at("objects");
    if (manifest.Count() > objects.size()) sc::fuzz::Broken("more entries than objects");
    for (const nlohmann::json& object : objects) {
        const std::string path = object.at("path").get<std::string>();
        const sc::ManifestEntry* entry = manifest.Find(path);
        if (!entry || manifest.Find("/" + path) != entry) sc::fuzz::Broken("not found: " + path);
        if (entry->size != object.at("size").get<int64_t>() || entry->size < 0)
            sc::fuzz::Broken("another size for " + path);
        if (entry->sha256 != object.at("sha256").get<std::string>() || entry->sha256.size() != 64)
            sc::fuzz::Broken("another hash for " + path);
    }
    return 0;
}
