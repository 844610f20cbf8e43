/*
 * Relays TCP connections from a loopback listener to a loopback target port, adding a fixed
 * one-way delay in each direction and one round trip before connecting. The constructor binds to a
 * kernel-chosen port and starts an accept thread. For each accepted client, forward runs on its
 * own thread: after the round trip it connects to the target and relays each direction through a
 * Pipe. In each Pipe a reader thread stamps chunks with their due time, and a writer sleeps until
 * that time before sending. The destructor stops accepting and then waits for every connection
 * thread to finish.
 */
#include "delaying_forwarder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>

namespace shibei::bench {

namespace {

using Clock = std::chrono::steady_clock;

// One direction of one connection: what the reader took off one socket, each chunk with the
// moment it may go out on the other.
struct Pipe {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<Clock::time_point, std::string>> chunks;
    bool closed = false;
};

// The chunk's due time is the moment it was read plus the delay. A read of zero or an error marks
// the pipe closed and wakes the writer.
void readInto(int from, Pipe& pipe, std::chrono::milliseconds delay) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        std::lock_guard lock(pipe.mutex);
        if (got <= 0) {
            pipe.closed = true;
            pipe.changed.notify_all();
            return;
        }
        pipe.chunks.emplace_back(Clock::now() + delay, std::string(buffer, got));
        pipe.changed.notify_all();
    }
}

// Sends chunks in the order they were read. Their due times grow with read time, so chunks read
// together all leave after a single delay, not one delay each. Once the pipe is closed and
// drained, it half-closes `to`, so the far side sees the end. A failed write returns at once.
void writeFrom(Pipe& pipe, int to) {
    for (;;) {
        std::unique_lock lock(pipe.mutex);
        pipe.changed.wait(lock, [&] { return pipe.closed || !pipe.chunks.empty(); });
        if (pipe.chunks.empty()) {
            ::shutdown(to, SHUT_WR);
            return;
        }
        // The lock is released before sleeping so the reader can keep queueing chunks in the
        // meantime.
        auto [due, data] = std::move(pipe.chunks.front());
        pipe.chunks.pop_front();
        lock.unlock();
        std::this_thread::sleep_until(due);
        for (std::size_t sent = 0; sent < data.size();) {
            const ssize_t put = ::write(to, data.data() + sent, data.size() - sent);
            if (put <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(put);
        }
    }
}

// Returns -1 if the connect fails. TCP_NODELAY lets small chunks leave as soon as they are due
// instead of being held back.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

DelayingForwarder::DelayingForwarder(int targetPort, std::chrono::milliseconds oneWay)
    : m_targetPort(targetPort), m_oneWay(oneWay) {
    // The address is left with port 0, so the kernel picks a free port; getsockname then reads
    // that port back into m_port.
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    ::listen(m_listener, 128);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

// The accept loop's 100 ms poll timeout bounds how long it takes to notice m_stopping. Each
// connection thread returns only after its connection's downward direction ends, so destruction
// waits for open connections to close.
DelayingForwarder::~DelayingForwarder() {
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_acceptor.join();
    std::lock_guard lock(m_mutex);
    for (std::thread& connection : m_connections) {
        connection.join();
    }
}

void DelayingForwarder::acceptLoop() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // On a timeout or a failed poll, the loop goes back to check m_stopping.
        if (::poll(&waiting, 1, 100) <= 0) {
            continue;
        }
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        // Connection threads are kept under m_mutex until the destructor joins them.
        m_connections.emplace_back([this, client] { forward(client); });
    }
}

void DelayingForwarder::forward(int client) {
    // The handshake of a real link costs a round trip before the first byte can go.
    std::this_thread::sleep_for(2 * m_oneWay);
    const int server = connectTo(m_targetPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The Pipes live on this stack and the lambdas capture them by reference, so all three threads
    // are joined before returning.
    Pipe up;
    Pipe down;
    std::thread upReader([&] { readInto(client, up, m_oneWay); });
    std::thread upWriter([&] { writeFrom(up, server); });
    std::thread downReader([&] { readInto(server, down, m_oneWay); });
    // This thread writes the downward direction itself. When the server's side has ended and been
    // drained, both sockets are shut down, which ends the reads still blocked so the joins can
    // finish.
    writeFrom(down, client);
    ::shutdown(server, SHUT_RDWR);
    ::shutdown(client, SHUT_RDWR);
    upReader.join();
    upWriter.join();
    downReader.join();
    ::close(server);
    ::close(client);
}

} // namespace shibei::bench
