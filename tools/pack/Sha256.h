#pragma once
// Sha256: the SHA-256 digest of bytes or of a file, as 64 lowercase hex digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sc::pack {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, size_t size);
    // The digest of everything given; the object is spent afterwards.
    std::string HexDigest();

    static std::string Of(std::string_view bytes);
    // Throws std::runtime_error when the file cannot be read.
    static std::string OfFile(const std::string& path);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes
};

}  // namespace sc::pack
