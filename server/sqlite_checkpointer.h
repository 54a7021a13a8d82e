#pragma once
// Checkpoints of an SQLite file in WAL mode, on a thread of their own. A checkpoint copies the
// log's pages into the database file and syncs both; left to the connections, it runs inside
// the commit that grew the log past 1000 pages, so that submission waits for two disk syncs.
// Here the writer only appends to the log, and this thread copies it back a few times a second
// (PASSIVE: it never stops the writer). Under a load that never pauses, the log cannot start
// over by itself, so past `log_limit_pages` one TRUNCATE checkpoint holds the writer a moment
// and empties it.
//
//   SqliteCheckpointer checkpoints("/var/lib/skyrend/scores.db");   // the file must exist
//   ...                                                              // runs until destroyed
//   checkpoints.stop();   // one last checkpoint, then the thread ends
//
// The thread opens its own connection and never creates the file: until it exists (the server
// migrates first) each round just tries again.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace skyrend::server {

class SqliteCheckpointer {
public:
    static constexpr std::chrono::milliseconds DEFAULT_INTERVAL{100};
    static constexpr int DEFAULT_LOG_LIMIT_PAGES = 16'384;  ///< 64 MiB of 4 KiB pages

    explicit SqliteCheckpointer(std::string path, std::chrono::milliseconds interval = DEFAULT_INTERVAL,
                                int log_limit_pages = DEFAULT_LOG_LIMIT_PAGES);
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

    /// A last checkpoint, then the thread ends. Idempotent.
    void stop();

    /// Checkpoints that copied pages so far, and those of them that emptied the log.
    std::uint64_t checkpoints() const;
    std::uint64_t truncations() const;

private:
    void _run();
    /// One round: false when the file could not be opened or checkpointed.
    bool _checkpoint(sqlite3*& db);

    std::string path_;
    std::chrono::milliseconds interval_;
    int log_limit_pages_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t checkpoints_ = 0;
    std::uint64_t truncations_ = 0;
    int last_copied_pages_ = 0;  ///< the log's pages copied as of the last round
    std::string last_error_;  ///< said once until it changes (a round runs every interval)
    std::thread thread_;
};

}  // namespace skyrend::server
