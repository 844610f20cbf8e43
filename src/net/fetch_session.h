#pragma once

// FetchSession: what all fetches of the process share. A libcurl share handle holds the cookies,
// the DNS cache and the TLS sessions, each kind behind its own lock; there are two, one per
// cookie jar (cookies.h), and the locks serve both. Connections are not shared:
// libcurl 7.88 cannot share its connection cache between threads that transfer at the same time,
// so each thread keeps one easy handle of its own, and its connections with it.

#include <array>
#include <mutex>

#include <curl/curl.h>

#include "net/cookies.h"

namespace shibei::net {

class FetchSession {
public:
    // The session of the process, opened by the first caller even when several threads ask at
    // once; nullptr when it cannot be opened, and the next call tries again. It is never closed:
    // detached workers may fetch until the process ends, which closes its sockets.
    static FetchSession* open();

    // The calling thread's easy handle, attached to the share; made on the thread's first fetch
    // and cleaned up when the thread ends. nullptr when it cannot be made.
    CURL* threadHandle();

    CURLSH* share(Jar jar) const { return jar == Jar::Browser ? m_browserShare : m_share; }
    // The fixed request headers; read by every thread, never changed after open().
    const curl_slist* headers() const { return m_headers; }

    FetchSession(const FetchSession&) = delete;
    FetchSession& operator=(const FetchSession&) = delete;

private:
    FetchSession() = default;
    bool init();
    CURLSH* makeShare();

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* session);
    static void unlock(CURL*, curl_lock_data data, void* session);

    CURLSH* m_share = nullptr;
    CURLSH* m_browserShare = nullptr;
    curl_slist* m_headers = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

} // namespace shibei::net
