// SQLite behind SqlConnection: one file in WAL mode (readers never wait for the writer), the log
// synced at checkpoints (or at each commit with full sync), statements prepared once per
// connection and reused.
#include <sqlite3.h>

#include <memory>
#include <unordered_map>

#include "server/sql_connection.h"
#include "server/sqlite_wal_buffer.h"

namespace skyrend::server {

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

constexpr int BUSY_TIMEOUT_MS = 10'000;
// Pages kept in memory per connection (negative: KiB): the writer's indexes stay cached.
constexpr const char* CACHE_SIZE = "PRAGMA cache_size = -32768";

// Prepared statements looked up by their text without copying it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// "$1" placeholders as SQLite spells numbered parameters ("?1").
std::string sqlite_placeholders(std::string_view sql) {
    std::string out(sql);
    for (char& c : out) {
        if (c == '$') c = '?';
    }
    return out;
}

class SqliteConnection final : public SqlConnection {
public:
    SqliteConnection(const std::string& path, const SqliteOptions& options) {
        sqlite3* raw = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const char* vfs = options.gather_log_writes ? wal_buffer_vfs_name() : nullptr;
        const bool gathering = vfs != nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, vfs);
        db_.reset(raw);
        if (rc != SQLITE_OK) {
            throw SqlError("cannot open SQLite database " + path + ": " +
                           (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        }
        sqlite3_busy_timeout(db_.get(), BUSY_TIMEOUT_MS);
        sqlite3_extended_result_codes(db_.get(), 1);
        execute("PRAGMA journal_mode = WAL");
        // FULL syncs the log at every commit (nothing lost even to a power cut); NORMAL syncs it
        // at checkpoints only: a commit is in the operating system's hands when it returns, so
        // a crash or kill -9 of the process still loses nothing; a power cut may lose the
        // commits since the last checkpoint.
        // Gathering, FULL's sync at commit is the one write of the gathered log (no disk sync):
        // the promise is NORMAL's. A checkpoint's syncs are marked full (checkpoint_fullfsync)
        // and stay real ones.
        execute(options.full_sync || gathering ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
        if (gathering) execute("PRAGMA checkpoint_fullfsync = ON");
        execute("PRAGMA foreign_keys = ON");
        execute(CACHE_SIZE);
        // With a checkpointer thread, a commit never waits for a checkpoint (and its syncs).
        if (!options.auto_checkpoint) execute("PRAGMA wal_autocheckpoint = 0");
        // A log that grew under a burst is cut back to this when it starts over.
        execute("PRAGMA journal_size_limit = 67108864");
    }

    SqlDialect dialect() const override { return SqlDialect::sqlite; }

    SqlRows query(std::string_view sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = _prepared(sql);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            const int rc = std::holds_alternative<std::int64_t>(params[i])
                               ? sqlite3_bind_int64(statement, index, std::get<std::int64_t>(params[i]))
                               : sqlite3_bind_text(statement, index, std::get<std::string>(params[i]).data(),
                                                   static_cast<int>(std::get<std::string>(params[i]).size()),
                                                   SQLITE_STATIC);  // `params` outlives the steps below
            if (rc != SQLITE_OK) _fail("bind");
        }
        SqlRows rows;
        while (true) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                _fail_step(statement);
            }
            SqlRow row;
            const int columns = sqlite3_column_count(statement);
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                    row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);  // nothing keeps pointing into `params`
        return rows;
    }

    void execute(std::string_view sql) override {
        char* message = nullptr;
        const std::string text(sql);
        if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string error = message ? message : "unknown error";
            sqlite3_free(message);
            throw SqlError("SQLite: " + error);
        }
    }

    void begin_write() override { execute("BEGIN IMMEDIATE"); }

private:
    sqlite3_stmt* _prepared(std::string_view sql) {
        const auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second.get();
        const std::string text = sqlite_placeholders(sql);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_.get(), text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &raw, nullptr) != SQLITE_OK) {
            _fail("prepare");
        }
        return statements_.emplace(std::string(sql), StatementPtr(raw)).first->second.get();
    }

    [[noreturn]] void _fail_step(sqlite3_stmt* statement) {
        const std::string message = std::string("SQLite step: ") + sqlite3_errmsg(db_.get());
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        throw SqlError(message);
    }

    [[noreturn]] void _fail(const char* what) {
        throw SqlError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_.get()));
    }

    // Declared first so the statements are finalised before the database closes.
    std::unique_ptr<sqlite3, DatabaseCloser> db_;
    std::unordered_map<std::string, StatementPtr, TextHash, std::equal_to<>> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> open_sqlite_connection(const std::string& path, SqliteOptions options) {
    return std::make_unique<SqliteConnection>(path, options);
}

}  // namespace skyrend::server
