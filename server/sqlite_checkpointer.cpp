#include "server/sqlite_checkpointer.h"

#include <sqlite3.h>

#include <cstdio>

namespace skyrend::server {

namespace {

// How long a checkpoint waits for another process's transaction (an operator's command).
constexpr int BUSY_TIMEOUT_MS = 2'000;

// Unheld rounds before the writer is held: at most this many, and done once a round finds no
// more than this many pages new since the one before.
constexpr int CATCH_UP_ROUNDS = 8;
constexpr int CATCH_UP_PAGES = 256;

}  // namespace

SqliteCheckpointer::SqliteCheckpointer(std::string path, std::mutex* write_gate, std::chrono::milliseconds interval,
                                       int log_limit_pages)
    : path_(std::move(path)), write_gate_(write_gate), interval_(interval), log_limit_pages_(log_limit_pages),
      thread_([this] { _run(); }) {}

SqliteCheckpointer::~SqliteCheckpointer() { stop(); }

void SqliteCheckpointer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

std::uint64_t SqliteCheckpointer::checkpoints() const {
    std::lock_guard lock(mutex_);
    return checkpoints_;
}

std::uint64_t SqliteCheckpointer::writer_holds() const {
    std::lock_guard lock(mutex_);
    return writer_holds_;
}

void SqliteCheckpointer::_run() {
    sqlite3* db = nullptr;
    std::unique_lock lock(mutex_);
    while (true) {
        const bool last = wake_.wait_for(lock, interval_, [this] { return stopping_; });
        lock.unlock();
        _checkpoint(db);
        lock.lock();
        if (last) break;
    }
    lock.unlock();
    if (db != nullptr) sqlite3_close_v2(db);
}

bool SqliteCheckpointer::_checkpoint(sqlite3*& db) {
    const auto failed = [&](const std::string& what) {
        const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        std::lock_guard lock(mutex_);
        if (message != last_error_) {
            std::fprintf(stderr, "skyrend-server: checkpoints of %s: %s\n", path_.c_str(), message.c_str());
            last_error_ = message;
        }
        return false;
    };
    if (db == nullptr) {
        // Never SQLITE_OPEN_CREATE: a file that is not there yet is not this thread's to make.
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
            std::lock_guard lock(mutex_);
            last_error_.clear();  // not there yet: nothing to say
            return false;
        }
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        // The syncs of a checkpoint are what make synchronous = NORMAL safe against power cuts
        // up to that checkpoint; this connection must make them.
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    }
    int log_pages = 0;
    int copied_pages = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied_pages);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) return failed("passive checkpoint");
    bool held = false;
    if (log_pages > log_limit_pages_ && write_gate_ != nullptr) {
        // A round copies the log as it stood when the round began; what the writer appended
        // meanwhile is left for the next. Copying that under the gate held the writer (and every
        // submission queued behind it) as long as the round before had taken, tens of ms. So
        // catch up unheld first, until a round finds little new: the held round then has less to copy.
        for (int round = 0; round < CATCH_UP_ROUNDS; ++round) {
            const int before = log_pages;
            const int next = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied_pages);
            if (next != SQLITE_OK && next != SQLITE_BUSY) return failed("passive checkpoint");
            if (log_pages <= log_limit_pages_) break;     // the writer started the log over meanwhile
            if (log_pages - before <= CATCH_UP_PAGES) break;  // little was new: hold the writer now
        }
    }
    if (log_pages > log_limit_pages_ && write_gate_ != nullptr) {
        // With the writer held between transactions this round copies everything committed.
        std::lock_guard gate(*write_gate_);
        const int again = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied_pages);
        if (again != SQLITE_OK && again != SQLITE_BUSY) return failed("checkpoint holding the writer");
        held = true;
    }
    std::lock_guard lock(mutex_);
    if (copied_pages != last_copied_pages_ || held) ++checkpoints_;
    if (held) ++writer_holds_;
    last_copied_pages_ = copied_pages;
    if (!last_error_.empty()) {
        std::fprintf(stderr, "skyrend-server: checkpoints of %s: working again\n", path_.c_str());
        last_error_.clear();
    }
    return true;
}

}  // namespace skyrend::server
