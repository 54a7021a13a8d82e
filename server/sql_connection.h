#pragma once
// One connection to the scores database, SQLite or PostgreSQL, behind one small interface.
// Every statement that carries data is a prepared statement with bound parameters, written
// once with $1, $2 ... placeholders and kept prepared per connection. Errors throw SqlError.
//
//   auto db = open_sql_connection("sqlite:/var/lib/skyrend/scores.db");
//   const SqlRows rows = db->query("SELECT score FROM submissions WHERE level_id = $1", {SqlValue{"a"}});
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skyrend::server {

struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class SqlDialect { sqlite, postgresql };

using SqlValue = std::variant<std::int64_t, std::string>;
/// A result row: each cell as text (whole numbers in decimal), nothing for NULL.
using SqlRow = std::vector<std::optional<std::string>>;
using SqlRows = std::vector<SqlRow>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlDialect dialect() const = 0;
    /// Runs one prepared statement with its parameters and returns its rows.
    virtual SqlRows query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    /// Runs fixed statements that take no parameters (schema, transaction control).
    virtual void execute(std::string_view sql) = 0;
    /// Starts a transaction that will write (SQLite takes the write lock at once).
    virtual void begin_write() = 0;
    /// True once the link to the database is gone or a statement outlived its deadline: the
    /// connection must not be used again.
    virtual bool broken() const { return false; }
    /// True when a statement outlived its deadline (the database may be hung).
    virtual bool timed_out() const { return false; }
    void commit() { execute("COMMIT"); }
    void rollback() noexcept;
};

/// The database address as given to --database: "sqlite:PATH", or a "postgresql://" or
/// "postgres://" URL (or a libpq "key=value" connection string).
struct DatabaseUrl {
    SqlDialect dialect = SqlDialect::sqlite;
    std::string target;  ///< the SQLite file, or the connection string
    /// SQLite: sync the log at every commit; false (the default) syncs it at checkpoints only,
    /// which a crash of the process cannot undo (only a power cut can lose the last commits).
    bool sqlite_full_sync = false;
    /// SQLite: checkpoints run on a thread of their own (ScoreDatabase starts it), so the
    /// connections never checkpoint after a commit themselves.
    bool sqlite_background_checkpoints = false;
};

/// Reads a database address; nothing when it names neither kind.
[[nodiscard]] std::optional<DatabaseUrl> parse_database_url(std::string_view text);

/// The address with any password replaced by "***", for messages and logs.
std::string redact_database_url(std::string_view text);

/// Opens a connection; throws SqlError when it cannot.
std::unique_ptr<SqlConnection> open_sql_connection(const DatabaseUrl& url);

struct SqliteOptions {
    bool full_sync = false;        ///< synchronous = FULL rather than NORMAL
    bool auto_checkpoint = true;   ///< checkpoint after a commit that grew the log past 1000 pages
    /// With full_sync false: a commit's log writes go to the kernel in one write
    /// (sqlite_wal_buffer.h); what survives a crash or a power cut is as NORMAL's.
    bool gather_log_writes = false;
};
/// Opens an SQLite file in WAL mode with a busy time-out.
std::unique_ptr<SqlConnection> open_sqlite_connection(const std::string& path, SqliteOptions options = {});
/// Connects to PostgreSQL with a libpq connection string or URL.
std::unique_ptr<SqlConnection> open_postgres_connection(const std::string& connection_string);

/// A whole number read from a result cell; throws SqlError for NULL or text.
std::int64_t cell_integer(const std::optional<std::string>& cell);
std::string cell_text(const std::optional<std::string>& cell);

}  // namespace skyrend::server
