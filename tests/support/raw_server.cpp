#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace shibei::testing {

namespace {

constexpr std::size_t MaxHeadBytes = 64 * 1024;
// How long a closing connection waits for the client to close its side, so that a request the
// client sends after the reply does not turn the orderly close into a reset.
constexpr std::chrono::milliseconds DrainTime{2000};

// False when the client has gone; what it got is what it gets.
bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

RawServer::RawServer(RawReply reply) : m_reply(std::move(reply)) {
    if (::pipe(m_wake) != 0) {
        throw std::runtime_error("raw server: no pipe");
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
    const char stop = 's';
    [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
    m_acceptThread.join();
    // The accept thread has ended: nobody adds to m_connections any more.
    for (auto& connection : m_connections) {
        connection.join();
    }
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string RawServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
}

std::vector<std::string> RawServer::requestHeads() const {
    std::lock_guard lock(m_mutex);
    return m_heads;
}

std::size_t RawServer::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connections.size();
}

bool RawServer::waitReadable(int fd, std::chrono::milliseconds timeout) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
}

bool RawServer::pause(std::chrono::milliseconds time) const {
    pollfd wake = {m_wake[0], POLLIN, 0};
    return ::poll(&wake, 1, static_cast<int>(time.count())) == 0;
}

void RawServer::acceptLoop() {
    while (waitReadable(m_listener, std::chrono::milliseconds(-1))) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, client] { serve(client); });
    }
}

void RawServer::serve(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < MaxHeadBytes &&
           waitReadable(client, std::chrono::milliseconds(-1))) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = head.find("\r\n\r\n");
    if (end == std::string::npos) {
        ::close(client);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_heads.push_back(head.substr(0, end + 4));
    }

    if (m_reply.delay.count() > 0 && !pause(m_reply.delay)) {
        ::close(client);
        return;
    }
    sendAll(client, m_reply.bytes);
    switch (m_reply.ending) {
    case RawEnding::Trickle:
        for (std::size_t sent = 0; m_reply.pieces == 0 || sent < m_reply.pieces; ++sent) {
            if (!pause(m_reply.interval) || !sendAll(client, m_reply.piece)) {
                break;
            }
        }
        ::shutdown(client, SHUT_WR);
        break;
    case RawEnding::Reset: {
        const linger abort = {1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        break;
    }
    case RawEnding::Stall:
        // Nothing the client sends is read, so the stall ends only by time or by the destructor.
        pause(m_reply.stall);
        ::shutdown(client, SHUT_WR);
        break;
    case RawEnding::Close:
        ::shutdown(client, SHUT_WR);
        while (waitReadable(client, DrainTime) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        break;
    }
    ::close(client);
}

} // namespace shibei::testing
