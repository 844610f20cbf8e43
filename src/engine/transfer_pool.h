#pragma once

// A bounded pool of transfer threads for one page job. The job's walk hands each image's fetch
// and write to the pool and goes on; the pool runs at most `transfers` of them at once, each on a
// thread of its own (and so on a libcurl handle and connections of its own), and holds at most
// `queueLimit` waiting ones: the walk waits when it gets that far ahead.
//
// Ownership: the job owns its pool and drains it before its last event; the destructor drains
// too. Threads: submit and drain are called by the job's worker thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shibei::engine {

class TransferPool {
public:
    // Starts the threads; fewer when the system refuses more (at least one is needed to be of
    // use: see running()).
    TransferPool(int transfers, std::size_t queueLimit);
    ~TransferPool();

    TransferPool(const TransferPool&) = delete;
    TransferPool& operator=(const TransferPool&) = delete;

    // False when not one thread could be started: the caller then does the work itself.
    bool running() const { return !m_threads.empty(); }

    // Queues task, waiting while queueLimit tasks wait already. Tasks start in the order given.
    void submit(std::function<void()> task);

    // Returns when every submitted task has run to its end.
    void drain();

private:
    void work();

    const std::size_t m_queueLimit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    std::size_t m_busy = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace shibei::engine
