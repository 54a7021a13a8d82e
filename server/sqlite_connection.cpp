// SQLite behind SqlConnection: one file in WAL mode (readers never wait for the writer), full
// sync at each commit, statements prepared once per connection and reused.
#include <sqlite3.h>

#include <memory>
#include <unordered_map>

#include "server/sql_connection.h"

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
    SqliteConnection(const std::string& path, bool full_sync) {
        sqlite3* raw = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
        db_.reset(raw);
        if (rc != SQLITE_OK) {
            throw SqlError("cannot open SQLite database " + path + ": " +
                           (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        }
        sqlite3_busy_timeout(db_.get(), BUSY_TIMEOUT_MS);
        sqlite3_extended_result_codes(db_.get(), 1);
        execute("PRAGMA journal_mode = WAL");
        // FULL syncs the log at every commit (nothing lost even to a power cut); NORMAL syncs it
        // at checkpoints only: a crash of the process still loses nothing, a power cut may lose
        // the last commits.
        execute(full_sync ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
        execute("PRAGMA foreign_keys = ON");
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
                                                   SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) _fail("bind");
        }
        SqlRows rows;
        while (true) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(statement);
                _fail("step");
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
        const auto found = statements_.find(std::string(sql));
        if (found != statements_.end()) return found->second.get();
        const std::string text = sqlite_placeholders(sql);
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_.get(), text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &raw, nullptr) != SQLITE_OK) {
            _fail("prepare");
        }
        return statements_.emplace(std::string(sql), StatementPtr(raw)).first->second.get();
    }

    [[noreturn]] void _fail(const char* what) {
        throw SqlError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_.get()));
    }

    // Declared first so the statements are finalised before the database closes.
    std::unique_ptr<sqlite3, DatabaseCloser> db_;
    std::unordered_map<std::string, StatementPtr> statements_;
};

}  // namespace

std::unique_ptr<SqlConnection> open_sqlite_connection(const std::string& path, bool full_sync) {
    return std::make_unique<SqliteConnection>(path, full_sync);
}

}  // namespace skyrend::server
