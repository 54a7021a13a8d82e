#pragma once
// Checkpoints of an SQLite file in WAL mode, on a thread of their own. A checkpoint copies the
// log's pages into the database file and syncs both; left to the connections, it runs inside
// the commit that grew the log past 1000 pages, so that submission waits for two disk syncs.
// Here the writer only appends to the log, and this thread copies it back a few times a second
// (PASSIVE: it never stops the writer). Under a load that never pauses, the log cannot start
// over by itself (the writer restarts it only when a checkpoint has copied all of it), so past
// `log_limit_pages` more PASSIVE rounds run unheld until one finds little new (each copies what
// was appended during the one before), and then one more while this process's writer waits at
// its gate: it copies the little that is left, and the writer's next transaction starts the log
// over. The writer is not held while the bulk of a full log is copied.
//
//   SqliteCheckpointer checkpoints("/var/lib/skyrend/scores.db", &write_gate);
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
    static constexpr int DEFAULT_LOG_LIMIT_PAGES = 8'192;  ///< 32 MiB of 4 KiB pages

    /// `write_gate`: held by this process's writer for each transaction (non-owning; outlives
    /// the checkpointer).
    SqliteCheckpointer(std::string path, std::mutex* write_gate, std::chrono::milliseconds interval = DEFAULT_INTERVAL,
                       int log_limit_pages = DEFAULT_LOG_LIMIT_PAGES);
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

    /// A last checkpoint, then the thread ends. Idempotent.
    void stop();

    /// Checkpoints that copied pages so far, and those of them that held the writer so the log
    /// could start over.
    std::uint64_t checkpoints() const;
    std::uint64_t writer_holds() const;

private:
    void _run();
    /// One round: false when the file could not be opened or checkpointed.
    bool _checkpoint(sqlite3*& db);

    std::string path_;
    std::mutex* write_gate_;
    std::chrono::milliseconds interval_;
    int log_limit_pages_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t checkpoints_ = 0;
    std::uint64_t writer_holds_ = 0;
    int last_copied_pages_ = 0;  ///< the log's pages copied as of the last round
    std::string last_error_;  ///< said once until it changes (a round runs every interval)
    std::thread thread_;
};

}  // namespace skyrend::server
