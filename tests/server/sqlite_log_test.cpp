// The SQLite log as the server writes it: a commit's log writes gathered into one write
// (sqlite_wal_buffer.h) and checkpoints on a thread of their own (sqlite_checkpointer.h).
// What must hold: another connection sees a commit as soon as it returns; a process killed
// with everything still in the log loses nothing it committed and leaves a sound file; and
// under writes that never pause, the log stays bounded.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/score_database.h"
#include "server/sqlite_checkpointer.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server {
namespace {

using testing::TempDir;

StoredSubmission stored_record(int n) {
    const testing::Json json = testing::valid_record("log-" + std::to_string(n), 100 + n % 900, 1 + n % 3,
                                            "PLAYER " + std::to_string(n % 7));
    SubmissionRules rules;
    rules.level_ids = testing::LEVEL_IDS;
    SubmissionVerdict verdict = validate_submission(json.dump(), rules);
    if (!verdict.accepted()) throw std::runtime_error("fixture record refused: " + verdict.error);
    Submission record = *verdict.submission;
    record.client_id = "1767000000-" + std::to_string(n % 50);
    return {.record = std::move(record), .address = "127.0.0.1", .received_at = 1767000000 + n};
}

DatabaseUrl server_url(const std::string& path) {
    DatabaseUrl url{.dialect = SqlDialect::sqlite, .target = path};
    url.sqlite_background_checkpoints = true;  // as skyrend-server runs it
    return url;
}

/// Rows and soundness as a plain connection of the stock VFS sees them.
std::pair<std::int64_t, std::string> plain_look(const std::string& path) {
    auto db = open_sqlite_connection(path);
    const auto count = cell_integer(db->query("SELECT COUNT(*) FROM submissions")[0][0]);
    return {count, cell_text(db->query("PRAGMA integrity_check")[0][0])};
}

TEST(SqliteLog, ACommitIsSeenByAnotherConnectionAtOnceAndBatchesWithRepeatsAreStoredOnce) {
    TempDir dir;
    const std::string path = dir.file("scores.db");
    ScoreDatabase db(server_url(path));
    db.migrate();
    auto reader = open_sqlite_connection(path);
    int n = 0;
    std::int64_t expected = 0;
    for (const std::size_t size : {1u, 3u, 64u, 100u, 200u}) {
        std::vector<StoredSubmission> batch;
        for (std::size_t i = 0; i < size; ++i) batch.push_back(stored_record(n++));
        const StoredSubmission again = batch.front();
        batch.push_back(again);                   // the game sent it twice in one batch
        batch.push_back(stored_record(0));        // and one from the first batch again
        const std::vector<bool> stored = db.insert_submissions(batch);
        ASSERT_EQ(stored.size(), batch.size());
        for (std::size_t i = 0; i < size; ++i) EXPECT_TRUE(stored[i]) << i;
        EXPECT_FALSE(stored[size]) << "a repeat within the batch is not new";
        EXPECT_FALSE(stored[size + 1]) << "a repeat of an earlier batch is not new";
        expected += static_cast<std::int64_t>(size);
        EXPECT_EQ(cell_integer(reader->query("SELECT COUNT(*) FROM submissions")[0][0]), expected) << size;
    }
    const auto [count, integrity] = plain_look(path);
    EXPECT_EQ(count, expected);
    EXPECT_EQ(integrity, "ok");
}

TEST(SqliteLog, AKilledProcessLosesNoCommitAndLeavesASoundFile) {
    TempDir dir;
    const std::string path = dir.file("scores.db");
    {
        ScoreDatabase db(server_url(path));
        db.migrate();
    }
    int acknowledged[2];
    ASSERT_EQ(::pipe(acknowledged), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Commits as fast as it can and says after each how many are committed, until killed.
        ::close(acknowledged[0]);
        ScoreDatabase db(server_url(path));
        for (int n = 0;; n += 32) {
            std::vector<StoredSubmission> batch;
            for (int i = 0; i < 32; ++i) batch.push_back(stored_record(n + i));
            db.insert_submissions(batch);
            const int committed = n + 32;
            if (::write(acknowledged[1], &committed, sizeof committed) != sizeof committed) ::_exit(1);
        }
    }
    ::close(acknowledged[1]);
    int last = 0;
    int value = 0;
    while (last < 3000 && ::read(acknowledged[0], &value, sizeof value) == sizeof value) last = value;
    ::kill(child, SIGKILL);
    while (::read(acknowledged[0], &value, sizeof value) == sizeof value) last = value;  // said before it died
    ::close(acknowledged[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
    ASSERT_GE(last, 3000);
    const auto [count, integrity] = plain_look(path);
    EXPECT_GE(count, last) << "commits acknowledged before the kill are gone";
    EXPECT_EQ(integrity, "ok");
}

TEST(SqliteLog, TheCheckpointerKeepsTheLogBoundedUnderWritesThatNeverPause) {
    TempDir dir;
    const std::string path = dir.file("log.db");
    auto writer = open_sqlite_connection(path, {.auto_checkpoint = false, .gather_log_writes = true});
    writer->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
    writer->execute("CREATE INDEX t_body ON t (body)");
    std::mutex gate;
    SqliteCheckpointer checkpoints(path, &gate, std::chrono::milliseconds(5), /*log_limit_pages=*/256);
    std::uintmax_t largest_log = 0;
    std::int64_t rows = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard hold(gate);
            writer->begin_write();
            for (int i = 0; i < 50; ++i) {
                writer->query("INSERT INTO t (body) VALUES ($1)", {std::to_string(rows * 7919 % 100003) + std::string(200, 'x')});
                ++rows;
            }
            writer->commit();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));  // the next batch gathering
        std::error_code ignored;
        largest_log = std::max(largest_log, std::filesystem::file_size(path + "-wal", ignored));
    }
    checkpoints.stop();
    EXPECT_GT(checkpoints.writer_holds(), 0u) << "the log never needed starting over: the test wrote too little";
    // 256 pages of 4 KiB is 1 MiB; the log may overshoot by what is written during a round (its
    // syncs), and a log that never starts over grows by hundreds of MiB in this time.
    EXPECT_LT(largest_log, 64u * 1024 * 1024) << "the log grew without bound";
    EXPECT_EQ(cell_integer(open_sqlite_connection(path)->query("SELECT COUNT(*) FROM t")[0][0]), rows);
}

}  // namespace
}  // namespace skyrend::server
