#pragma once

// A real HTTP server on 127.0.0.1 for tests and benchmarks. It runs cpp-httplib on a thread of its
// own and records every request it answers, in order.

#include <httplib.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace shibei::testing {

struct RecordedRequest {
    std::string method;
    std::string target; // path with query, as on the request line
    std::string version;
    httplib::Headers headers;
    std::string remoteAddress; // "addr:port": one value per TCP connection
};

class LoopbackServer {
public:
    // Plain HTTP. For https, pass the certificate and key files: only where TlsBuilt (the
    // Windows tests have no OpenSSL, and so no TLS server).
    LoopbackServer();
    LoopbackServer(const std::string& certFile, const std::string& keyFile);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    static constexpr bool TlsBuilt = true;
#else
    static constexpr bool TlsBuilt = false;
#endif
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers before start().
    httplib::Server& server() {
        return *m_server;
    }

    // Serves a fixed body for one path.
    void serve(const std::string& path, std::string body,
               std::string contentType = "application/octet-stream", int status = 200);

    void start();
    void stop();

    int port() const {
        return m_port;
    }
    // "http://127.0.0.1:PORT" (or https).
    std::string base() const;
    std::string url(const std::string& pathAndQuery) const {
        return base() + pathAndQuery;
    }

    std::vector<RecordedRequest> requests() const;
    std::vector<std::string> targets() const; // the request targets in order
    std::size_t connectionCount() const;      // distinct client connections seen
    void clearRequests();

private:
    void configure();
    void record(const httplib::Request& request);

    std::unique_ptr<httplib::Server> m_server;
    bool m_tls = false;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex; // guards m_requests and m_connections (server threads write)
    std::vector<RecordedRequest> m_requests;
    std::set<std::string> m_connections;
};

} // namespace shibei::testing
