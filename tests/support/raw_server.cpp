#include "raw_server.h"

#include <stdexcept>

#include "sockets.h"

namespace shibei::testing {

namespace {

// Head reading stops once this many bytes are buffered; if no blank line has come by then, the
// connection is closed unanswered.
constexpr std::size_t MaxHeadBytes = 64 * 1024;
// How long a closing connection waits for the client to close its side, so that a request the
// client sends after the reply does not turn the orderly close into a reset.
constexpr std::chrono::milliseconds DrainTime{2000};

// False when the client has gone; what it got is what it gets.
bool sendAll(Socket fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // NoSignalOnSend makes a send to a closed peer fail here instead of raising SIGPIPE on
        // POSIX.
        const auto n =
            ::send(fd, bytes.data() + sent, static_cast<int>(bytes.size() - sent), NoSignalOnSend);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

RawServer::RawServer(RawReply reply)
    : m_reply(std::move(reply)), m_wake(std::make_unique<WakePair>()) {
    m_listener = listenOnLoopback(16, m_port);
    if (m_listener == NoSocket) {
        throw std::runtime_error("raw server: cannot listen on 127.0.0.1");
    }
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer() {
    // The wake must come first: otherwise the accept thread stays blocked in its poll and join
    // never returns.
    m_wake->wake();
    m_acceptThread.join();
    // The accept thread has ended: nobody adds to m_connections any more.
    for (auto& connection : m_connections) {
        connection.join();
    }
    closeSocket(m_listener);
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

bool RawServer::waitReadable(Socket fd, std::chrono::milliseconds timeout) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake->watched(), POLLIN, 0}};
    const int ready = pollSockets(fds, 2, static_cast<int>(timeout.count()));
    // True only when fd has an event and the wake has not fired. The wake byte is never read, so
    // after the destructor wakes, every later call returns false at once. POLLHUP or POLLERR also
    // count as events; the following recv then returns 0 or -1 and the caller stops.
    return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
}

bool RawServer::pause(std::chrono::milliseconds time) const {
    pollfd wake = {m_wake->watched(), POLLIN, 0};
    // A return of 0 means the full time ran out; a wake or an error gives false.
    return pollSockets(&wake, 1, static_cast<int>(time.count())) == 0;
}

void RawServer::acceptLoop() {
    // A timeout of -1 waits without limit; only a wake or a poll failure ends the loop.
    while (waitReadable(m_listener, std::chrono::milliseconds(-1))) {
        const Socket client = ::accept(m_listener, nullptr, nullptr);
        if (client == NoSocket) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        // This is the only place that appends, so once the accept thread is joined, m_connections
        // no longer changes.
        m_connections.emplace_back([this, client] { serve(client); });
    }
}

void RawServer::serve(Socket client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < MaxHeadBytes &&
           waitReadable(client, std::chrono::milliseconds(-1))) {
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // head may also hold body bytes read past the blank line; the substring keeps up to and
    // including "\r\n\r\n". For example, with end at 10, 14 bytes are kept.
    const auto end = head.find("\r\n\r\n");
    if (end == std::string::npos) {
        closeSocket(client);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_heads.push_back(head.substr(0, end + 4));
    }

    // A delay cut short by the destructor closes without sending anything.
    if (m_reply.delay.count() > 0 && !pause(m_reply.delay)) {
        closeSocket(client);
        return;
    }
    sendAll(client, m_reply.bytes);
    switch (m_reply.ending) {
    case RawEnding::Trickle:
        // With pieces at 0 the loop has no count, so it ends only on a wake or a failed send.
        for (std::size_t sent = 0; m_reply.pieces == 0 || sent < m_reply.pieces; ++sent) {
            if (!pause(m_reply.interval) || !sendAll(client, m_reply.piece)) {
                break;
            }
        }
        ::shutdown(client, ShutWrite);
        break;
    case RawEnding::Reset: {
        // Linger on with a zero timeout makes the closeSocket below send RST and discard unsent
        // data.
        const linger abort = {1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                     sizeof abort);
        break;
    }
    case RawEnding::Stall:
        // Nothing the client sends is read, so the stall ends only by time or by the destructor.
        pause(m_reply.stall);
        ::shutdown(client, ShutWrite);
        break;
    case RawEnding::Close:
        ::shutdown(client, ShutWrite);
        // Client bytes are read and discarded until the client closes, recv fails, the server
        // stops or 2 s pass with no bytes.
        while (waitReadable(client, DrainTime) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
        }
        break;
    }
    closeSocket(client);
}

} // namespace shibei::testing
