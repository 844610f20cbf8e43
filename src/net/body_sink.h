#pragma once

// BodySink: the growing buffer of one fetch's body, filled by libcurl's write callback on the
// fetching thread. It never holds more than its cap, and it stops the transfer when the body
// would go over it or memory runs out, keeping every byte that came before. With a target, the
// pieces go there instead and nothing is held.

#include <cstddef>

#include <curl/curl.h>

#include "net/fetch.h"
#include "text/text.h"

namespace shibei::net {

class BodySink {
public:
    // easy: the transfer that fills this sink, asked once for the announced length.
    BodySink(std::size_t cap, CURL* easy, BodyTarget* target = nullptr)
        : m_cap(cap), m_easy(easy), m_target(target) {}

    // CURLOPT_WRITEFUNCTION with this sink as CURLOPT_WRITEDATA.
    static std::size_t write(char* data, std::size_t size, std::size_t count, void* sink);

    bool overCap() const { return m_overCap; }
    bool outOfMemory() const { return m_outOfMemory; }
    bool stopped() const { return m_stopped; }
    text::Bytes take() { return std::move(m_body); }

private:
    std::size_t append(const char* data, std::size_t length);

    text::Bytes m_body;
    std::size_t m_cap;
    CURL* m_easy;
    BodyTarget* m_target;
    std::size_t m_taken = 0; // bytes handed to the target
    bool m_sized = false;
    bool m_stopped = false;
    bool m_overCap = false;
    bool m_outOfMemory = false;
};

} // namespace shibei::net
