#pragma once

// A bare TCP responder on 127.0.0.1 for the answers that a well-behaved HTTP server cannot give:
// a Content-Length that lies, a body cut off by a close or a reset, a server that goes silent.
//
// Every connection gets a thread of its own, which reads the request head, writes the reply's
// bytes as they are, then ends the connection the way the reply says. The destructor ends every
// stall at once and joins all threads.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sockets.h"

namespace shibei::testing {

enum class RawEnding {
    Close, // orderly close (FIN) after the bytes
    Reset, // abortive close (RST, SO_LINGER 0) after the bytes
    Stall, // the connection stays open and silent for RawReply::stall, then closes
    // RawReply::piece every RawReply::interval, RawReply::pieces times (0: until the client
    // leaves or the server stops), then an orderly close.
    Trickle,
};

struct RawReply {
    std::string bytes{}; // status line, headers and body, exactly as sent; may be empty
    RawEnding ending = RawEnding::Close;
    std::chrono::milliseconds stall{0};
    std::chrono::milliseconds delay{0}; // silence between reading the request and the bytes
    std::string piece{};
    std::chrono::milliseconds interval{0};
    std::size_t pieces = 0;
};

class RawServer {
public:
    explicit RawServer(RawReply reply);
    ~RawServer();

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" + pathAndQuery.
    std::string url(const std::string& pathAndQuery) const;

    // Each request head read, up to and including its blank line, in order of arrival.
    std::vector<std::string> requestHeads() const;
    std::size_t connectionCount() const;

private:
    void acceptLoop();
    void serve(Socket client);
    // Waits for fd to be readable; false when the server stops or the time runs out first.
    bool waitReadable(Socket fd, std::chrono::milliseconds timeout) const;
    // Sleeps for time; false when the server stops first.
    bool pause(std::chrono::milliseconds time) const;

    RawReply m_reply;
    Socket m_listener = NoSocket;
    // Woken once by the destructor; every wait watches it.
    std::unique_ptr<WakePair> m_wake;
    int m_port = 0;
    std::thread m_acceptThread;
    mutable std::mutex m_mutex; // guards the members below (connection threads write)
    std::vector<std::thread> m_connections;
    std::vector<std::string> m_heads;
};

} // namespace shibei::testing
