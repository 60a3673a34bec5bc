// SPDX-License-Identifier: Apache-2.0
#include "adapters/curl/ObjectDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace sc {
namespace {

// Computes the chosen hashes side by side over bytes that arrive in pieces. The constructor sets
// up an OpenSSL context for MD5 and SHA-256 if asked for, while CRC32C needs just a running
// integer and a lookup table built at compile time. Update feeds each chosen hash, and the text
// getters then finish them. HashFile drives the same Update from a file.
struct MdCleanup {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdCleanup>;

MdContext NewContext(const EVP_MD* type) {
    MdContext context(EVP_MD_CTX_new());
    // A context that fails to initialise is freed by its owner when this throws.
    if (!context || EVP_DigestInit_ex(context.get(), type, nullptr) != 1) {
        throw std::runtime_error("could not start a digest");
    }
    return context;
}

std::string Finish(EVP_MD_CTX* context) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1) {
        throw std::runtime_error("could not finish a digest");
    }
    // The digest is raw bytes that may include zeros, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

constexpr std::array<uint32_t, 256> MakeCrc32cTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        // One step per bit, lowest first. For i = 128, seven shifts leave 1, and the eighth drops
        // that bit and applies the constant, so table[128] is 0x82F63B78.
        for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ ((value & 1u) ? 0x82F63B78u : 0u);
        table[i] = value;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrc32cTable = MakeCrc32cTable();

}  // namespace

struct ObjectDigest::Contexts {
    MdContext md5;
    MdContext sha256;
};

ObjectDigest::ObjectDigest(unsigned algorithms)
    : contexts(std::make_unique<Contexts>()), algorithms(algorithms) {
    if (algorithms & kMd5) contexts->md5 = NewContext(EVP_md5());
    if (algorithms & kSha256) contexts->sha256 = NewContext(EVP_sha256());
}

// Defined here because Contexts is an incomplete type in the header, where unique_ptr could not
// delete it.
ObjectDigest::~ObjectDigest() = default;

void ObjectDigest::Update(const char* data, size_t size) {
    if (contexts->md5) EVP_DigestUpdate(contexts->md5.get(), data, size);
    if (contexts->sha256) EVP_DigestUpdate(contexts->sha256.get(), data, size);
    if (algorithms & kCrc32c) crc = Crc32cUpdate(crc, data, size);
}

std::string ObjectDigest::Md5Base64() {
    return contexts->md5 ? Base64(Finish(contexts->md5.get())) : std::string();
}

std::string ObjectDigest::Sha256Hex() {
    if (!contexts->sha256) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : Finish(contexts->sha256.get())) {
        // Plain char may be signed, and a negative value would index before kHex. Byte 0xAF gives
        // 10 and 15, hence "af".
        const auto b = static_cast<unsigned char>(byte);
        hex += kHex[b >> 4];
        hex += kHex[b & 0x0F];
    }
    return hex;
}

std::string ObjectDigest::Crc32cBase64() {
    if (!(algorithms & kCrc32c)) return {};
    // The final inversion of the running value. With no data it is ~0xFFFFFFFF = 0, which encodes
    // as "AAAAAA==".
    const uint32_t value = ~crc;
    // Cloud Storage gives the checksum's four bytes in big-endian order.
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    return Base64(std::string_view(bytes, 4));
}

// Adds to whatever the digest already holds, without resetting it. After a read error the digest
// has taken in part of the file, so its results do not describe the file.
bool ObjectDigest::HashFile(const std::string& path, ObjectDigest& digest) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) {
            // A signal interrupted the read before it delivered any bytes, so it is simply
            // repeated.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        digest.Update(buffer.data(), static_cast<size_t>(count));
    }
    ::close(fd);
    return ok;
}

uint32_t Crc32cUpdate(uint32_t crc, const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        crc = kCrc32cTable[(crc ^ static_cast<unsigned char>(data[i])) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}

std::string Base64(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the terminating NUL that
    // EVP_EncodeBlock writes. Four bytes need 4 * 2 + 1 = 9; the returned length, 8, leaves out
    // the NUL, and the resize drops it.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

}  // namespace sc
