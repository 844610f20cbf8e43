#include "net/body_sink.h"

#include <algorithm>
#include <new>

namespace shibei::net {

std::size_t BodySink::write(char* data, std::size_t size, std::size_t count, void* sink) {
    return static_cast<BodySink*>(sink)->append(data, size * count);
}

std::size_t BodySink::append(const char* data, std::size_t length) {
    if (m_target != nullptr) {
        if (!m_sized) {
            m_sized = true;
            long status = 0;
            curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
            if (!m_target->begin(static_cast<int>(status))) {
                m_stopped = true;
                return 0;
            }
        }
        const std::size_t taken = std::min(length, m_cap - m_taken);
        m_taken += taken;
        if (!m_target->take(data, taken)) {
            m_stopped = true;
            return 0;
        }
        if (taken < length) {
            m_overCap = true;
            return 0;
        }
        return length;
    }
    try {
        if (!m_sized) {
            m_sized = true;
            // The announced length only sizes the buffer, and only up to the cap: a server may lie.
            curl_off_t announced = -1;
            if (curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
                    CURLE_OK &&
                announced > 0) {
                m_body.reserve(std::min(static_cast<std::size_t>(announced), m_cap));
            }
        }
        const std::size_t room = m_cap - m_body.size();
        const std::size_t taken = std::min(length, room);
        m_body.insert(m_body.end(), data, data + taken);
        if (taken < length) {
            m_overCap = true;
            return 0; // a short count stops the transfer with CURLE_WRITE_ERROR
        }
        return length;
    } catch (const std::bad_alloc&) {
        // vector::insert leaves the body as it was: no piece is missing from its middle.
        m_outOfMemory = true;
        return 0;
    }
}

} // namespace shibei::net
