// SHA-256 (FIPS 180-4), for checksums of the files a run reads: fed in pieces, read as hex.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hex();

private:
    void block(const unsigned char* p);

    std::array<uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pending_size_ = 0;
    uint64_t length_ = 0; // bytes
};

// The digest of a text.
std::string sha256Hex(std::string_view bytes);

} // namespace platform
