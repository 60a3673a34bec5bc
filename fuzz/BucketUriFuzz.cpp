// SPDX-License-Identifier: Apache-2.0
// Bucket addresses and file URIs through the storage client's public functions: an address is
// parsed or refused with one std::invalid_argument and forms object URLs without fault, and an
// absolute path turned into a file URI reads back as the same path (up to "." and "//", which a
// URL parser may fold).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "adapters/curl/BucketAddress.h"
#include "adapters/curl/UriPath.h"
#include "fuzz/FuzzSupport.h"
#include "ports/FileUri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string address = input.ConsumeRandomLengthString(256);
    const std::string objectPath = input.ConsumeRandomLengthString(128);
    try {
        const sc::BucketAddress bucket = sc::BucketAddress::Parse(address);
        (void)bucket.ObjectUrl(objectPath);
        if (bucket.GetScheme() == sc::BucketAddress::Scheme::File) {
            try {
                (void)sc::FileUriToPath(bucket.BaseUrl());
            } catch (const std::invalid_argument&) {
            }
        }
    } catch (const std::invalid_argument&) {
    }

    try {
        (void)sc::FileUriToPath(address);
    } catch (const std::invalid_argument&) {
    }

    std::string path = "/" + input.ConsumeRemainingBytesAsString();
    if (path.find('\0') != std::string::npos) return 0;  // no file has such a name
    // ".." cannot survive a round trip through a URL parser that resolves dot segments.
    for (size_t at = path.find("/.."); at != std::string::npos; at = path.find("/..", at + 1)) {
        if (at + 3 == path.size() || path[at + 3] == '/') return 0;
    }
    const std::string uri = sc::FileUriFromPath(path);
    std::string back;
    try {
        back = sc::FileUriToPath(uri);
    } catch (const std::invalid_argument& e) {
        sc::fuzz::Broken("the file URI of \"" + path + "\" (" + uri +
                         ") does not read back: " + e.what());
    }
    namespace fs = std::filesystem;
    if (fs::path(back).lexically_normal() != fs::path(path).lexically_normal())
        sc::fuzz::Broken("\"" + path + "\" came back from " + uri + " as \"" + back + "\"");
    return 0;
}
