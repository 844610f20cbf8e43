#pragma once

// SHA-256 of bytes, for the record that an item's folder keeps of each file. Written here, not
// taken from a TLS library, so that the engine needs none of its own on any system.

#include <cstdint>
#include <string>
#include <string_view>

namespace shibei::text {

class Sha256 {
public:
    Sha256();
    void add(std::string_view bytes);
    // Lower-case hex of the digest. Ends the hash: add nothing after it.
    std::string hex();

private:
    void block(const unsigned char* data);

    std::uint32_t m_state[8];
    unsigned char m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0; // bytes added
};

std::string sha256Hex(std::string_view bytes);

} // namespace shibei::text
