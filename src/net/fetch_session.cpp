#include "net/fetch_session.h"

#include "platform/platform.h"

namespace shibei::net {

namespace {

constexpr const char* RequestHeaders[] = {
    "Accept: */*",
    "Pragma: no-cache",
    "Cache-Control: no-cache",
    // Spelled as servers that compare HTTP/1.0's keep-alive token exactly expect it.
    "Connection: Keep-Alive",
};

// Owned by the thread it belongs to, and cleaned up as it ends; the connections libcurl keeps in
// it are reused by that thread's later fetches.
thread_local CURL* t_easy = nullptr;

void cleanUpEasy(void* easy) {
    curl_easy_cleanup(static_cast<CURL*>(easy));
}

} // namespace

FetchSession* FetchSession::open() {
    // Leaked on purpose, like the session: worker threads may call in during exit.
    static auto* const openMutex = new std::mutex;
    static FetchSession* session = nullptr;
    std::lock_guard lock(*openMutex);
    if (session == nullptr) {
        auto* candidate = new FetchSession;
        if (candidate->init()) {
            session = candidate;
        } else {
            delete candidate;
        }
    }
    return session;
}

bool FetchSession::init() {
    // curl_global_init is safe here: open() runs it under its mutex, before any other curl call
    // of the session, and a failed attempt is retried by the next fetch.
    static bool curlReady = false;
    if (!curlReady) {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            return false;
        }
        curlReady = true;
        // Fetches run with CURLOPT_NOSIGNAL, since libcurl's own SIGPIPE juggling races between
        // threads; a peer that closes under a TLS write must not end the process instead. A
        // handler that the program installed itself is left alone.
        platform::ignoreBrokenPipes();
    }

    m_share = makeShare();
    m_browserShare = makeShare();
    bool ok = m_share != nullptr && m_browserShare != nullptr;
    for (const char* header : RequestHeaders) {
        curl_slist* grown = ok ? curl_slist_append(m_headers, header) : nullptr;
        ok = grown != nullptr;
        m_headers = ok ? grown : m_headers;
    }
    if (!ok) {
        curl_slist_free_all(m_headers);
        curl_share_cleanup(m_share);
        curl_share_cleanup(m_browserShare);
        return false;
    }
    return true;
}

// Both shares take the same locks: a share locks one kind at a time, and no operation of libcurl
// touches two shares at once.
CURLSH* FetchSession::makeShare() {
    CURLSH* share = curl_share_init();
    if (share == nullptr) {
        return nullptr;
    }
    bool ok = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &FetchSession::lock) == CURLSHE_OK &&
              curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &FetchSession::unlock) == CURLSHE_OK &&
              curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK;
    for (const curl_lock_data kind :
         {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
        ok = ok && curl_share_setopt(share, CURLSHOPT_SHARE, kind) == CURLSHE_OK;
    }
    if (!ok) {
        curl_share_cleanup(share);
        return nullptr;
    }
    return share;
}

CURL* FetchSession::threadHandle() {
    if (t_easy == nullptr) {
        t_easy = curl_easy_init();
        if (t_easy != nullptr) {
            platform::atThreadExit(cleanUpEasy, t_easy);
        }
    }
    return t_easy;
}

void FetchSession::lock(CURL*, curl_lock_data data, curl_lock_access, void* session) {
    static_cast<FetchSession*>(session)->m_locks[data].lock();
}

void FetchSession::unlock(CURL*, curl_lock_data data, void* session) {
    static_cast<FetchSession*>(session)->m_locks[data].unlock();
}

} // namespace shibei::net
