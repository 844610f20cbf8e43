#pragma once

// The few socket calls that the test servers make, the same on POSIX and on Winsock (where the
// Windows tests run): a socket's type, its close, a poll, a wake-up pair.

#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace shibei::testing {

#ifdef _WIN32
using Socket = SOCKET;
inline const Socket NoSocket = INVALID_SOCKET;
inline constexpr int NoSignalOnSend = 0;
inline constexpr int ShutWrite = SD_SEND;
#else
using Socket = int;
inline constexpr Socket NoSocket = -1;
inline constexpr int NoSignalOnSend = MSG_NOSIGNAL;
inline constexpr int ShutWrite = SHUT_WR;
#endif

// Starts the socket library where it needs starting (Winsock); any thread, any number of times.
void startSockets();
void closeSocket(Socket socket);
// poll() over sockets; the timeout in milliseconds, -1 for none.
int pollSockets(pollfd* fds, unsigned count, int timeout);
// A listening socket on 127.0.0.1 with a port of its own; NoSocket when none can be had.
Socket listenOnLoopback(int backlog, int& port);
// A port on 127.0.0.1 that was free a moment ago and where nobody listens now.
int closedLoopbackPort();

// Two connected ends: a byte written to one wakes a poll on the other (a pipe would do on POSIX,
// but Winsock polls sockets alone).
class WakePair {
public:
    WakePair();
    ~WakePair();
    WakePair(const WakePair&) = delete;
    WakePair& operator=(const WakePair&) = delete;

    Socket watched() const { return m_ends[0]; }
    void wake() const;

private:
    Socket m_ends[2] = {NoSocket, NoSocket};
};

} // namespace shibei::testing
