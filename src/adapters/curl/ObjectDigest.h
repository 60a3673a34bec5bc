// SPDX-License-Identifier: Apache-2.0
#pragma once
// The hashes a bucket may publish for an object, computed as its bytes arrive (or from a file):
// MD5 and CRC32C (as Cloud Storage's x-goog-hash and Content-MD5 give them, base64 of the
// digest's bytes) and SHA-256 (as the bucket manifest gives it, lowercase hex).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sc {

class ObjectDigest {
public:
    enum Algorithm : unsigned { kMd5 = 1, kSha256 = 2, kCrc32c = 4 };

    explicit ObjectDigest(unsigned algorithms);
    ~ObjectDigest();
    ObjectDigest(const ObjectDigest&) = delete;
    ObjectDigest& operator=(const ObjectDigest&) = delete;

    void Update(const char* data, size_t size);
    // Each may be called once, after the last Update; "" for an algorithm not asked for.
    std::string Md5Base64();
    std::string Sha256Hex();
    std::string Crc32cBase64();

    // Hashes the file at `path`; false when it cannot be read.
    static bool HashFile(const std::string& path, ObjectDigest& digest);

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts;
    unsigned algorithms;
    uint32_t crc = 0xFFFFFFFFu;
};

// CRC32C (Castagnoli) of `data`, as a running value: start with 0xFFFFFFFF, finish with ~.
uint32_t Crc32cUpdate(uint32_t crc, const char* data, size_t size);

// Standard base64 of `bytes`, padded.
std::string Base64(std::string_view bytes);

}  // namespace sc
