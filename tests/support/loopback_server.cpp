#include "loopback_server.h"

#include <chrono>
#include <stdexcept>

namespace shibei::testing {

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {
    configure();
}

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
LoopbackServer::LoopbackServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())),
      m_tls(true) {
    configure();
}
#else
LoopbackServer::LoopbackServer(const std::string&, const std::string&) {
    throw std::runtime_error("loopback server: this build has no TLS");
}
#endif

void LoopbackServer::configure() {
    // Recorded before the answer goes out, so a client that has its response finds its request
    // in requests() already.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        record(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // stop() waits for every idle keep-alive connection to time out, and fetches keep theirs.
    m_server->set_keep_alive_timeout(1);
    // Otherwise a response written in two pieces waits for the client's delayed ACK: 40 ms each.
    m_server->set_tcp_nodelay(true);
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::serve(const std::string& path, std::string body, std::string contentType,
                           int status) {
    m_server->Get(path, [body = std::move(body), contentType = std::move(contentType),
                         status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, contentType.c_str());
    });
}

void LoopbackServer::start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Stopping before the listen loop runs would hang; so would the first request.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LoopbackServer::stop() {
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

std::string LoopbackServer::base() const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void LoopbackServer::record(const httplib::Request& request) {
    std::lock_guard lock(m_mutex);
    const std::string remote = request.remote_addr + ":" + std::to_string(request.remote_port);
    m_requests.push_back(
        {request.method, request.target, request.version, request.headers, remote});
    m_connections.insert(remote);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> LoopbackServer::targets() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> result;
    for (const auto& request : m_requests) {
        result.push_back(request.target);
    }
    return result;
}

std::size_t LoopbackServer::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_connections.clear();
}

} // namespace shibei::testing
