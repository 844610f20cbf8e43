/*
 * Runs submitted tasks on worker threads that share one mutex, one condition variable and a queue.
 * Submit blocks while the queue is full, each worker takes tasks from the front, counts itself
 * busy while it runs one unlocked, and drain waits for an empty queue with no worker busy. The one
 * condition variable serves all three waits, hence notify_all.
 */
#include "engine/transfer_pool.h"

#include <system_error>

namespace shibei::engine {

TransferPool::TransferPool(int transfers, std::size_t queueLimit) : m_queueLimit(queueLimit) {
    for (int i = 0; i < transfers; ++i) {
        try {
            m_threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // A thread the system refuses ends the loop, and the pool runs with those already
            // started.
            break;
        }
    }
}

TransferPool::~TransferPool() {
    drain();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void TransferPool::submit(std::function<void()> task) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < m_queueLimit; });
    m_queue.push_back(std::move(task));
    lock.unlock();
    m_changed.notify_all();
}

void TransferPool::drain() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && m_busy == 0; });
}

void TransferPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // The queue is only found empty here when stopping, so queued tasks still run before a
        // worker exits.
        if (m_queue.empty()) {
            return;
        }
        std::function<void()> task = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        m_changed.notify_all(); // room in the queue
        task();
        lock.lock();
        --m_busy;
        m_changed.notify_all(); // maybe drained
    }
}

} // namespace shibei::engine
