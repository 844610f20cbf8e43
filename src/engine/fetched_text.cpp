/*
 * Keeps fetched bytes as they came and takes the text to be the bytes before the first zero byte;
 * prepareQuotes rewrites only that part, in place.
 */
#include "engine/fetched_text.h"

#include <cstring>

namespace shibei::engine {

FetchedText::FetchedText(text::Bytes bytes) : m_bytes(std::move(bytes)) {
    if (m_bytes.empty()) {
        return; // no data pointer to hand to memchr
    }
    const void* zero = std::memchr(m_bytes.data(), '\0', m_bytes.size());
    m_length = zero == nullptr
                   ? m_bytes.size()
                   : static_cast<std::size_t>(static_cast<const char*>(zero) - m_bytes.data());
}

void FetchedText::prepareQuotes() {
    char* const text = m_bytes.data();
    std::size_t at = 0;
    while (at < m_length) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            // A byte from 0x80 up opens a two-byte character, so its second byte is never
            // rewritten, even when it equals ")".
            at += 2;
        } else if (byte == ')') {
            text[at] = '"';
            ++at;
        } else {
            ++at;
        }
    }
}

} // namespace shibei::engine
