#pragma once

// A TCP forwarder on 127.0.0.1 that delays every byte by a fixed time in each direction, and the
// connection's set-up by a round trip: a loopback link with the round trip of a real network,
// for benchmarks. Each connection gets four threads (a reader and a delayed writer each way);
// chunks keep their order and their gaps.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shibei::bench {

class DelayingForwarder {
public:
    // Forwards to 127.0.0.1:targetPort; each direction adds oneWay.
    DelayingForwarder(int targetPort, std::chrono::milliseconds oneWay);
    ~DelayingForwarder();

    DelayingForwarder(const DelayingForwarder&) = delete;
    DelayingForwarder& operator=(const DelayingForwarder&) = delete;

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    void acceptLoop();
    void forward(int client);

    int m_targetPort;
    std::chrono::milliseconds m_oneWay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;
};

} // namespace shibei::bench
