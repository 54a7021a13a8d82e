#pragma once
// Group commit for any kind of write: callers hand items to one writer thread, which stores
// whatever has gathered in one transaction and then tells each caller how it went. A caller is
// told only once its transaction has committed (or failed), so an answer given after it is never
// lost to a crash, and many writes share the cost of one disk sync.
//
//   BatchWriter<Row, bool> writer([&](const std::vector<Row>& rows) { return db.insert(rows); });
//   writer.write(row, [](std::optional<bool> stored) { ... });   // nothing: the store failed
//   writer.stop();   // stores what was handed in, then ends the thread
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace skyrend::server {

template <class Item, class Result>
class BatchWriter {
public:
    /// Stores a batch in one transaction and returns one result per item; throws when nothing
    /// was stored.
    using Store = std::function<std::vector<Result>(const std::vector<Item>&)>;
    /// Told of each finished batch: its size, how long the store took, and whether it committed.
    using Observer = std::function<void(std::size_t batch, double milliseconds, bool committed)>;
    using Done = std::function<void(std::optional<Result>)>;
    /// Told why a batch was not stored (standard error when none is given).
    using ErrorSink = std::function<void(const std::string&)>;

    explicit BatchWriter(Store store, std::size_t max_batch = 512, Observer observer = {}, ErrorSink on_error = {})
        : store_(std::move(store)), observer_(std::move(observer)), on_error_(std::move(on_error)),
          max_batch_(max_batch == 0 ? 1 : max_batch), thread_([this] { _run(); }) {}
    ~BatchWriter() { stop(); }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    /// Queues one item; `done` runs on the writer thread once its batch is committed or has
    /// failed (with nothing). After stop() it runs at once, with nothing.
    void write(Item item, Done done) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                queue_.push_back({std::move(item), std::move(done)});
                wake_.notify_one();
                return;
            }
        }
        done(std::nullopt);
    }

    /// Items waiting for the writer.
    std::size_t queued() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

    /// Stores everything already queued, then ends the writer thread. Idempotent.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

private:
    struct Pending {
        Item item;
        Done done;
    };

    void _run() {
        std::vector<Pending> batch;
        std::vector<Item> items;
        while (true) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, and everything handed in is answered
                while (!queue_.empty() && batch.size() < max_batch_) {
                    batch.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
            }
            items.clear();
            for (auto& pending : batch) items.push_back(pending.item);
            const auto started = std::chrono::steady_clock::now();
            std::vector<Result> results;
            bool committed = false;
            try {
                results = store_(items);
                committed = results.size() == batch.size();
            } catch (const std::exception& error) {
                const std::string message =
                    "could not store " + std::to_string(batch.size()) + " item(s): " + error.what();
                if (on_error_) on_error_(message);
                else std::fprintf(stderr, "skyrend-server: %s\n", message.c_str());
            }
            if (observer_) {
                observer_(batch.size(),
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
                          committed);
            }
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (committed) batch[i].done(std::move(results[i]));
                else batch[i].done(std::nullopt);
            }
            batch.clear();
        }
    }

    Store store_;
    Observer observer_;
    ErrorSink on_error_;
    std::size_t max_batch_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace skyrend::server
