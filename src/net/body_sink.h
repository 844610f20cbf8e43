#pragma once

// BodySink: the growing buffer of one fetch's body, filled by libcurl's write callback on the
// fetching thread. It never holds more than its cap, and it stops the transfer when the body
// would go over it or memory runs out, keeping every byte that came before.

#include <cstddef>

#include <curl/curl.h>

#include "text/text.h"

namespace shibei::net {

class BodySink {
public:
    // easy: the transfer that fills this sink, asked once for the announced length.
    BodySink(std::size_t cap, CURL* easy) : m_cap(cap), m_easy(easy) {}

    // CURLOPT_WRITEFUNCTION with this sink as CURLOPT_WRITEDATA.
    static std::size_t write(char* data, std::size_t size, std::size_t count, void* sink);

    bool overCap() const { return m_overCap; }
    bool outOfMemory() const { return m_outOfMemory; }
    text::Bytes take() { return std::move(m_body); }

private:
    std::size_t append(const char* data, std::size_t length);

    text::Bytes m_body;
    std::size_t m_cap;
    CURL* m_easy;
    bool m_sized = false;
    bool m_overCap = false;
    bool m_outOfMemory = false;
};

} // namespace shibei::net
