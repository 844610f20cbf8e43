/*
 * Gives the test servers the same socket calls on POSIX and Winsock. Winsock is started once per
 * process and reused. Loopback listeners take a port the system picks, and the wake pair gives
 * polls a socket that the destructor can make readable: a socketpair on POSIX, or a connected
 * loopback TCP pair on Windows.
 */
#include "sockets.h"

#include <stdexcept>

namespace shibei::testing {

void startSockets() {
#ifdef _WIN32
    // The static local is initialised once, and a failure is remembered, so every later call
    // throws.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        throw std::runtime_error("no Winsock");
    }
#endif
}

void closeSocket(Socket socket) {
#ifdef _WIN32
    ::closesocket(socket);
#else
    ::close(socket);
#endif
}

int pollSockets(pollfd* fds, unsigned count, int timeout) {
#ifdef _WIN32
    return ::WSAPoll(fds, count, timeout);
#else
    return ::poll(fds, count, timeout);
#endif
}

Socket listenOnLoopback(int backlog, int& port) {
    startSockets();
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves sin_port at 0, so bind picks a free port, which getsockname reads back.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener == NoSocket ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (backlog > 0 && ::listen(listener, backlog) != 0) ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener != NoSocket) {
            closeSocket(listener);
        }
        return NoSocket;
    }
    port = ntohs(address.sin_port);
    return listener;
}

int closedLoopbackPort() {
    int port = 0;
    const Socket probe = listenOnLoopback(0, port);
    if (probe == NoSocket) {
        throw std::runtime_error("no port on 127.0.0.1");
    }
    // After the close nobody listens on the port, so a connect there is expected to be refused.
    closeSocket(probe);
    return port;
}

WakePair::WakePair() {
#ifdef _WIN32
    int port = 0;
    const Socket listener = listenOnLoopback(1, port);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    m_ends[1] = listener == NoSocket ? NoSocket : ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_ends[1] != NoSocket &&
        ::connect(m_ends[1], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        m_ends[0] = ::accept(listener, nullptr, nullptr);
    }
    if (listener != NoSocket) {
        // Only the listener is closed; the accepted connection stays open.
        closeSocket(listener);
    }
#else
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
        m_ends[0] = ends[0];
        m_ends[1] = ends[1];
    }
#endif
    if (m_ends[0] == NoSocket) {
        throw std::runtime_error("no wake-up pair");
    }
}

WakePair::~WakePair() {
    for (const Socket end : m_ends) {
        if (end != NoSocket) {
            closeSocket(end);
        }
    }
}

void WakePair::wake() const {
    const char stop = 's';
    ::send(m_ends[1], &stop, 1, NoSignalOnSend);
}

} // namespace shibei::testing
