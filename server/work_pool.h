#pragma once
// A few threads for work that may wait (a database read), so that the HTTP layer's threads
// never do. The queue is bounded: past it, post() refuses and the caller answers 503 at once.
//
//   WorkPool pool(4, 1024);
//   if (!pool.post([=] { respond(read_table()); })) respond(busy());
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skyrend::server {

class WorkPool {
public:
    WorkPool(int threads, std::size_t max_queued) : max_queued_(max_queued) {
        for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { _run(); });
    }
    ~WorkPool() { stop(); }
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    /// Queues a job; false when the queue is full or the pool has stopped.
    bool post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || queue_.size() >= max_queued_) return false;
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
        return true;
    }

    /// Runs what is queued, then ends the threads. Idempotent.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) {
            if (t.joinable()) t.join();
        }
    }

private:
    void _run() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            job();
        }
    }

    std::size_t max_queued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace skyrend::server
