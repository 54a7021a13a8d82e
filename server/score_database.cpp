#include "server/score_database.h"

// Contents: the schema and its migrations · connections · migrating · submissions · the table and
// the replays · clients and settings · the operator's commands

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <tuple>
#include <set>
#include <string_view>
#include <unordered_map>

namespace skyrend::server {

// ---------------------------------------------------------------------------------------------
// the schema and its migrations
// ---------------------------------------------------------------------------------------------

namespace {

// The one column whose spelling differs: an id that grows with each row.
constexpr std::string_view SQLITE_ID = "id INTEGER PRIMARY KEY";
constexpr std::string_view POSTGRES_ID = "id BIGSERIAL PRIMARY KEY";

struct Migration {
    int version;
    std::vector<std::string_view> statements;  ///< "{ID}" stands for the id column
};

// Each step moves the schema one version on; a step is never edited once released.
const std::vector<Migration>& migrations() {
    static const std::vector<Migration> steps = {
        {1,
         {"CREATE TABLE submissions ("
          " {ID},"
          " submission_id TEXT NOT NULL UNIQUE,"
          " player_name TEXT NOT NULL,"
          " level_id TEXT NOT NULL,"
          " level_number BIGINT NOT NULL,"
          " level_name TEXT NOT NULL,"
          " score BIGINT NOT NULL,"
          " campaign_total BIGINT NOT NULL,"
          " game_version TEXT NOT NULL,"
          " campaign_data_version BIGINT NOT NULL,"
          " client_id TEXT NOT NULL,"
          " device_platform TEXT NOT NULL,"
          " stats TEXT NOT NULL,"
          " created_at TEXT NOT NULL,"
          " received_at BIGINT NOT NULL,"
          " address TEXT NOT NULL)",
          "CREATE TABLE clients ("
          " client_id TEXT PRIMARY KEY,"
          " campaign_data_version BIGINT NOT NULL,"
          " updated_at BIGINT NOT NULL)",
          "CREATE TABLE service_settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)"}},
        {2,
         // Hiding a cheater's rows, and the indexes the table is read through.
         {"ALTER TABLE submissions ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0",
          "CREATE INDEX submissions_level_best ON submissions"
          " (campaign_data_version, level_id, score DESC, id) WHERE hidden = 0",
          "CREATE INDEX submissions_total_best ON submissions"
          " (campaign_data_version, campaign_total DESC, id) WHERE hidden = 0",
          "CREATE INDEX submissions_player ON submissions (player_name)",
          "CREATE INDEX submissions_client ON submissions (client_id)"}},
        {3,
         // Clients whose records an operator refuses; each client's best per location and their
         // sum, kept as submissions arrive, so the best campaign total is one index seek and
         // never a record's own claim.
         {"CREATE TABLE banned_clients (client_id TEXT PRIMARY KEY, banned_at BIGINT NOT NULL)",
          "DROP INDEX submissions_total_best",
          "CREATE TABLE client_bests (campaign_data_version BIGINT NOT NULL, client_id TEXT NOT NULL,"
          " level_id TEXT NOT NULL, score BIGINT NOT NULL, PRIMARY KEY (campaign_data_version, client_id, level_id))",
          "CREATE TABLE client_totals (campaign_data_version BIGINT NOT NULL, client_id TEXT NOT NULL,"
          " total BIGINT NOT NULL, reached_at BIGINT NOT NULL, PRIMARY KEY (campaign_data_version, client_id))",
          "CREATE INDEX client_totals_best ON client_totals (campaign_data_version, total DESC, reached_at)",
          "INSERT INTO client_bests (campaign_data_version, client_id, level_id, score)"
          " SELECT campaign_data_version, client_id, level_id, MAX(score) FROM submissions WHERE hidden = 0"
          " GROUP BY campaign_data_version, client_id, level_id",
          "INSERT INTO client_totals (campaign_data_version, client_id, total, reached_at)"
          " SELECT campaign_data_version, client_id, SUM(score), 0 FROM client_bests"
          " GROUP BY campaign_data_version, client_id",
          // The servers using this database and the campaign their settings name.
          "CREATE TABLE servers (server_id TEXT PRIMARY KEY, campaign_data_version BIGINT NOT NULL,"
          " seen_at BIGINT NOT NULL)"}},
        {4,
         // Scores whose replay this service played and found as claimed (records stored before
         // are not), and the replays of stored records, kept apart so the table's rows stay small.
         // A replay is kept as its base64 text, as the game sends it and as replay.php answers it.
         {"ALTER TABLE submissions ADD COLUMN verified INTEGER NOT NULL DEFAULT 0",
          "CREATE TABLE submission_replays (submission_row BIGINT PRIMARY KEY, replay TEXT NOT NULL)"}},
        {5,
         // The daily challenge: every record sent for a day, and each client's best of the day
         // (a tie keeps the record stored first), read in rank order through one index.
         {"CREATE TABLE daily_submissions ("
          " {ID},"
          " submission_id TEXT NOT NULL UNIQUE,"
          " daily_date TEXT NOT NULL,"
          " client_id TEXT NOT NULL,"
          " player_name TEXT NOT NULL,"
          " level_id TEXT NOT NULL,"
          " score BIGINT NOT NULL,"
          " outcome TEXT NOT NULL,"
          " game_version TEXT NOT NULL,"
          " device_platform TEXT NOT NULL,"
          " replay TEXT NOT NULL,"
          " verified INTEGER NOT NULL,"
          " received_at BIGINT NOT NULL,"
          " address TEXT NOT NULL)",
          "CREATE TABLE daily_bests (daily_date TEXT NOT NULL, client_id TEXT NOT NULL, score BIGINT NOT NULL,"
          " row_id BIGINT NOT NULL, player_name TEXT NOT NULL, PRIMARY KEY (daily_date, client_id))",
          "CREATE INDEX daily_bests_rank ON daily_bests (daily_date, score DESC, row_id)"}},
    };
    return steps;
}

std::string with_id_column(std::string_view statement, SqlDialect dialect) {
    std::string text(statement);
    const std::size_t at = text.find("{ID}");
    if (at != std::string::npos) text.replace(at, 4, dialect == SqlDialect::sqlite ? SQLITE_ID : POSTGRES_ID);
    return text;
}

constexpr std::string_view CAMPAIGN_SETTING = "campaign_data_version";
// Any fixed number: servers of this service take this lock while they migrate.
constexpr std::string_view POSTGRES_MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(7715001)";

constexpr std::string_view INSERT_DAILY_SUBMISSION =
    "INSERT INTO daily_submissions (submission_id, daily_date, client_id, player_name, level_id, score, outcome,"
    " game_version, device_platform, replay, verified, received_at, address)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)"
    " ON CONFLICT (submission_id) DO NOTHING RETURNING id";
// Raised only by a higher score: an equal one arrived later and stays behind.
constexpr std::string_view RAISE_DAILY_BEST =
    "INSERT INTO daily_bests (daily_date, client_id, score, row_id, player_name) VALUES ($1, $2, $3, $4, $5)"
    " ON CONFLICT (daily_date, client_id) DO UPDATE SET score = excluded.score, row_id = excluded.row_id,"
    " player_name = excluded.player_name WHERE excluded.score > daily_bests.score";
constexpr std::string_view DAILY_TOP =
    "SELECT player_name, score FROM daily_bests WHERE daily_date = $1 ORDER BY score DESC, row_id ASC LIMIT $2";
constexpr std::string_view DAILY_PLAYERS = "SELECT COUNT(*) FROM daily_bests WHERE daily_date = $1";
constexpr std::string_view DAILY_CLIENT_PLACE =
    "SELECT mine.player_name, mine.score, (SELECT COUNT(*) FROM daily_bests AS ahead WHERE ahead.daily_date = $1"
    " AND (ahead.score > mine.score OR (ahead.score = mine.score AND ahead.row_id < mine.row_id))) + 1"
    " FROM daily_bests AS mine WHERE mine.daily_date = $1 AND mine.client_id = $2";

// Submissions are written many rows to a statement: a batch goes in as a few statements of 64,
// 32, 16 ... rows (so each connection keeps only a handful prepared), each one step for SQLite
// and one round trip for PostgreSQL.
constexpr std::size_t MAX_ROWS_PER_STATEMENT = 64;
constexpr std::string_view SUBMISSION_COLUMNS =
    "submission_id, player_name, level_id, level_number, level_name, score, campaign_total, game_version,"
    " campaign_data_version, client_id, device_platform, stats, created_at, received_at, address, verified";
constexpr std::size_t SUBMISSION_COLUMN_COUNT = 16;

/// One submission's values, in SUBMISSION_COLUMNS' order.
void add_submission_values(std::vector<SqlValue>& params, const StoredSubmission& s) {
    const Submission& r = s.record;
    for (SqlValue value : std::initializer_list<SqlValue>{
             r.submission_id, r.player_name, r.level_id, r.level_number, r.level_name, r.score, r.campaign_total,
             r.game_version, r.campaign_data_version, r.client_id, r.device_platform, r.stats_json, r.created_at,
             s.received_at, s.address, std::int64_t{s.verified ? 1 : 0}}) {
        params.push_back(std::move(value));
    }
}

/// "($1, $2), ($3, $4)" for rows × columns parameters.
std::string values_rows(std::size_t rows, std::size_t columns) {
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        text += row == 0 ? "(" : ", (";
        for (std::size_t column = 0; column < columns; ++column) {
            text += (column == 0 ? "$" : ", $") + std::to_string(row * columns + column + 1);
        }
        text += ")";
    }
    return text;
}

/// The most rows the next statement takes: a power of two, at most MAX_ROWS_PER_STATEMENT.
std::size_t rows_for_statement(std::size_t left) {
    std::size_t rows = MAX_ROWS_PER_STATEMENT;
    while (rows > left) rows /= 2;
    return rows;
}

/// The statement for `rows` rows (a power of two), made once: each caller's own `make` (a
/// lambda, so a type of its own) has its own list.
template <class Make>
const std::string& statement_for(std::size_t rows, Make make) {
    static const std::vector<std::string> texts = [&] {
        std::vector<std::string> all;
        for (std::size_t n = 1; n <= MAX_ROWS_PER_STATEMENT; n *= 2) all.push_back(make(n));
        return all;
    }();
    return texts.at(static_cast<std::size_t>(std::countr_zero(rows)));
}

// New rows only: a repeated submission_id gives no row back (rows come back in any order).
const std::string& insert_submissions_sql(std::size_t rows) {
    return statement_for(rows, [](std::size_t n) {
        return "INSERT INTO submissions (" + std::string(SUBMISSION_COLUMNS) + ") VALUES " +
               values_rows(n, SUBMISSION_COLUMN_COUNT) + " ON CONFLICT (submission_id) DO NOTHING RETURNING id, submission_id";
    });
}
constexpr std::string_view INSERT_REPLAY = "INSERT INTO submission_replays (submission_row, replay) VALUES ($1, $2)";
// A stored replay with the record it came with; none for a hidden record.
constexpr std::string_view READ_REPLAY =
    "SELECT r.replay, s.level_id, s.level_number, s.player_name, s.score, s.verified FROM submission_replays AS r"
    " JOIN submissions AS s ON s.id = r.submission_row WHERE r.submission_row = $1 AND s.hidden = 0";
// The whole table in one statement, for any number of locations: row kind 0 is the best
// campaign total (each client's stored bests added up, shown under the name it last used; ties
// go to the one that reached it first), kind N the best score of location N. Each part is one
// index seek. A location's best also says which stored record it is, whether its replay was
// verified and whether its replay is kept.
std::string leaderboard_sql(std::size_t level_count) {
    std::string sql =
        "SELECT 0 AS kind, (SELECT named.player_name FROM submissions AS named WHERE named.client_id = totals.client_id"
        " AND named.campaign_data_version = $1 AND named.hidden = 0 ORDER BY named.id DESC LIMIT 1) AS player_name,"
        " totals.total AS score, 0 AS row_id, 0 AS verified, 0 AS has_replay FROM"
        " (SELECT client_id, total FROM client_totals WHERE campaign_data_version = $1"
        " ORDER BY total DESC, reached_at ASC LIMIT 1) AS totals";
    for (std::size_t i = 1; i <= level_count; ++i) {
        const std::string n = std::to_string(i);
        sql += " UNION ALL SELECT " + n + ", player_name, score, id, verified, CASE WHEN EXISTS (SELECT 1 FROM"
               " submission_replays WHERE submission_row = best_" + n + ".id) THEN 1 ELSE 0 END FROM"
               " (SELECT id, player_name, score, verified FROM submissions"
               " WHERE campaign_data_version = $1 AND level_id = $" + std::to_string(i + 1) +
               " AND hidden = 0 ORDER BY score DESC, id ASC LIMIT 1) AS best_" + n;
    }
    return sql;
}
// Clients' bests at locations, each raised only by a higher score (a row comes back only then).
// One statement never names the same best twice (PostgreSQL refuses that).
const std::string& raise_client_bests_sql(std::size_t rows) {
    return statement_for(rows, [](std::size_t n) {
        return "INSERT INTO client_bests (campaign_data_version, client_id, level_id, score) VALUES " + values_rows(n, 4) +
               " ON CONFLICT (campaign_data_version, client_id, level_id) DO UPDATE SET score = excluded.score"
               " WHERE excluded.score > client_bests.score RETURNING campaign_data_version, client_id, level_id";
    });
}
constexpr std::string_view SET_CLIENT_TOTAL =
    "INSERT INTO client_totals (campaign_data_version, client_id, total, reached_at) VALUES ($1, $2,"
    " (SELECT SUM(score) FROM client_bests WHERE campaign_data_version = $1 AND client_id = $2), $3)"
    " ON CONFLICT (campaign_data_version, client_id) DO UPDATE SET total = excluded.total, reached_at = excluded.reached_at";
// After hiding a client's records: its bests and totals worked out again from what is shown.
constexpr std::array<std::string_view, 4> RECOUNT_CLIENT = {
    "DELETE FROM client_bests WHERE client_id = $1",
    "INSERT INTO client_bests (campaign_data_version, client_id, level_id, score)"
    " SELECT campaign_data_version, client_id, level_id, MAX(score) FROM submissions WHERE client_id = $1 AND hidden = 0"
    " GROUP BY campaign_data_version, client_id, level_id",
    "DELETE FROM client_totals WHERE client_id = $1",
    "INSERT INTO client_totals (campaign_data_version, client_id, total, reached_at)"
    " SELECT campaign_data_version, client_id, SUM(score), 0 FROM client_bests WHERE client_id = $1"
    " GROUP BY campaign_data_version, client_id"};
constexpr std::string_view REMEMBER_CLIENT =
    "INSERT INTO clients (client_id, campaign_data_version, updated_at) VALUES ($1, $2, $3)"
    " ON CONFLICT (client_id) DO UPDATE SET campaign_data_version = CASE"
    " WHEN excluded.campaign_data_version > clients.campaign_data_version"
    " THEN excluded.campaign_data_version ELSE clients.campaign_data_version END,"
    " updated_at = excluded.updated_at RETURNING campaign_data_version";
constexpr std::string_view READ_SETTING = "SELECT value FROM service_settings WHERE name = $1";
constexpr std::string_view WRITE_SETTING =
    "INSERT INTO service_settings (name, value) VALUES ($1, $2)"
    " ON CONFLICT (name) DO UPDATE SET value = excluded.value";
constexpr std::string_view SUMMARY_COLUMNS =
    "SELECT id, submission_id, player_name, level_id, score, campaign_total, campaign_data_version,"
    " client_id, address, received_at, hidden FROM submissions ";
constexpr std::string_view LIST_BY_PLAYER = "WHERE player_name = $1 ORDER BY id";
constexpr std::string_view LIST_BY_CLIENT = "WHERE client_id = $1 ORDER BY id";
constexpr std::string_view HIDE_BY_PLAYER =
    "UPDATE submissions SET hidden = 1 WHERE player_name = $1 AND hidden = 0 RETURNING client_id";
constexpr std::string_view HIDE_BY_CLIENT =
    "UPDATE submissions SET hidden = 1 WHERE client_id = $1 AND hidden = 0 RETURNING client_id";
constexpr std::string_view COUNT_SUBMISSIONS = "SELECT COUNT(*) FROM submissions";
constexpr std::string_view BAN_CLIENT =
    "INSERT INTO banned_clients (client_id, banned_at) VALUES ($1, $2) ON CONFLICT (client_id) DO NOTHING";
constexpr std::string_view UNBAN_CLIENT = "DELETE FROM banned_clients WHERE client_id = $1 RETURNING client_id";
constexpr std::string_view ANNOUNCE_SERVER =
    "INSERT INTO servers (server_id, campaign_data_version, seen_at) VALUES ($1, $2, $3)"
    " ON CONFLICT (server_id) DO UPDATE SET campaign_data_version = excluded.campaign_data_version,"
    " seen_at = excluded.seen_at";
constexpr std::string_view LIST_SERVERS =
    "SELECT server_id, campaign_data_version, seen_at FROM servers WHERE seen_at >= $1 ORDER BY server_id";
constexpr std::string_view LIST_BANNED = "SELECT client_id FROM banned_clients ORDER BY client_id";

}  // namespace

// ---------------------------------------------------------------------------------------------
// connections
// ---------------------------------------------------------------------------------------------

// A connection borrowed from the pool for one job. One that failed is closed instead of being
// returned, since a broken PostgreSQL link would fail every later job too.
class ScoreDatabase::Lease {
public:
    Lease(ScoreDatabase& owner, std::unique_ptr<SqlConnection> connection)
        : owner_(owner), connection_(std::move(connection)) {}
    Lease(Lease&&) = delete;
    ~Lease() {
        const bool keep = std::uncaught_exceptions() == exceptions_at_start_ && !discarded_ && !connection_->broken();
        owner_._release(keep ? std::move(connection_) : nullptr);
    }
    SqlConnection* operator->() { return connection_.get(); }
    SqlConnection& operator*() { return *connection_; }
    void discard() { discarded_ = true; }

private:
    ScoreDatabase& owner_;
    std::unique_ptr<SqlConnection> connection_;
    int exceptions_at_start_ = std::uncaught_exceptions();
    bool discarded_ = false;
};

ScoreDatabase::ScoreDatabase(DatabaseUrl url, std::size_t max_connections, std::chrono::seconds idle_close)
    : url_(std::move(url)), max_connections_(max_connections == 0 ? 1 : max_connections), idle_close_(idle_close) {
    if (url_.dialect == SqlDialect::sqlite && url_.sqlite_background_checkpoints) {
        checkpointer_ = std::make_unique<SqliteCheckpointer>(url_.target, &write_gate_);
    }
}

ScoreDatabase::~ScoreDatabase() {
    // The checkpointer's connection closes last, so its close checkpoints the whole log (with
    // real syncs) and removes it.
    {
        std::lock_guard lock(mutex_);
        idle_.clear();
    }
    checkpointer_.reset();
}

std::unique_ptr<ScoreDatabase::Lease> ScoreDatabase::_lease(bool fresh) {
    std::unique_lock lock(mutex_);
    const auto now = Clock::now();
    // Connections unused for a while are closed, so a quiet server holds few.
    while (!idle_.empty() && (fresh || now - idle_.front().since > idle_close_)) {
        idle_.erase(idle_.begin());
        --open_;
    }
    const auto deadline = now + POOL_WAIT;
    while (idle_.empty() && open_ >= max_connections_) {
        if (free_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() && open_ >= max_connections_) {
            throw SqlError("all " + std::to_string(max_connections_) + " database connections are busy");
        }
    }
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back().connection);
        idle_.pop_back();
        return std::make_unique<Lease>(*this, std::move(connection));
    }
    ++open_;
    lock.unlock();
    try {
        return std::make_unique<Lease>(*this, open_sql_connection(url_));
    } catch (...) {
        lock.lock();
        --open_;
        free_.notify_one();
        throw;
    }
}

void ScoreDatabase::_release(std::unique_ptr<SqlConnection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (connection) idle_.push_back({std::move(connection), Clock::now()});
        else --open_;
    }
    free_.notify_one();
}

std::size_t ScoreDatabase::open_connections() const {
    std::lock_guard lock(mutex_);
    return open_;
}

template <class Job>
auto ScoreDatabase::_with_connection(Job&& job) {
    // A link that broke (a database restart drops every pooled one) is replaced and the job run
    // once more on a fresh connection; a time-out is not retried, so a hung database is answered
    // within one deadline.
    for (int attempt = 0;; ++attempt) {
        auto db = _lease(attempt > 0);
        try {
            return job(&**db);
        } catch (const SqlError&) {
            const bool retry = attempt == 0 && (*db)->broken() && !(*db)->timed_out();
            db->discard();
            if (!retry) throw;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// migrating
// ---------------------------------------------------------------------------------------------

int ScoreDatabase::schema_version() {
    return _with_connection([&](SqlConnection* db) {
        db->execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const SqlRows rows = db->query("SELECT MAX(version) FROM schema_version");
        return rows.empty() || !rows[0][0] ? 0 : static_cast<int>(cell_integer(rows[0][0]));
    });
}

void ScoreDatabase::migrate(int target) {
    _with_connection([&](SqlConnection* db) {
        db->begin_write();
        try {
            if (db->dialect() == SqlDialect::postgresql) db->query(POSTGRES_MIGRATION_LOCK);
            db->execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            const SqlRows rows = db->query("SELECT MAX(version) FROM schema_version");
            const int current = rows.empty() || !rows[0][0] ? 0 : static_cast<int>(cell_integer(rows[0][0]));
            if (current > SCHEMA_VERSION) {
                throw SqlError("the database has schema version " + std::to_string(current) +
                               ", newer than this server knows (" + std::to_string(SCHEMA_VERSION) +
                               "): run a newer skyrend-server");
            }
            for (const Migration& step : migrations()) {
                if (step.version <= current || step.version > target) continue;
                for (const std::string_view statement : step.statements) {
                    db->execute(with_id_column(statement, db->dialect()));
                }
                db->query("DELETE FROM schema_version");
                db->query("INSERT INTO schema_version (version) VALUES ($1)", {SqlValue{std::int64_t{step.version}}});
            }
            db->commit();
        } catch (...) {
            db->rollback();
            throw;
        }
        return 0;
    });
}

// ---------------------------------------------------------------------------------------------
// submissions
// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// the daily challenge
// ---------------------------------------------------------------------------------------------

bool ScoreDatabase::insert_daily_submission(const StoredDailySubmission& s) {
    return _with_connection([&](SqlConnection* db) {
        const Submission& r = s.daily.record;
        db->begin_write();
        try {
            const SqlRows rows = db->query(
                INSERT_DAILY_SUBMISSION,
                {r.submission_id, s.daily.daily_date, r.client_id, r.player_name, r.level_id, r.score, s.daily.outcome,
                 r.game_version, r.device_platform, s.replay_base64, std::int64_t{s.verified ? 1 : 0}, s.received_at,
                 s.address});
            if (!rows.empty())
                db->query(RAISE_DAILY_BEST,
                          {s.daily.daily_date, r.client_id, r.score, cell_integer(rows[0][0]), r.player_name});
            db->commit();
            return !rows.empty();
        } catch (...) {
            db->rollback();
            throw;
        }
    });
}

DailyStanding ScoreDatabase::daily_standing(const std::string& daily_date, const std::string& client_id,
                                            std::int64_t top_count) {
    return _with_connection([&](SqlConnection* db) {
        DailyStanding standing;
        int rank = 0;
        for (const SqlRow& row : db->query(DAILY_TOP, {daily_date, top_count}))
            standing.top.push_back({++rank, cell_text(row[0]), cell_integer(row[1])});
        const SqlRows players = db->query(DAILY_PLAYERS, {daily_date});
        standing.players = players.empty() ? 0 : cell_integer(players[0][0]);
        if (!client_id.empty()) {
            const SqlRows mine = db->query(DAILY_CLIENT_PLACE, {daily_date, client_id});
            if (!mine.empty())
                standing.you = DailyPlace{static_cast<int>(cell_integer(mine[0][2])), cell_text(mine[0][0]),
                                          cell_integer(mine[0][1])};
        }
        return standing;
    });
}

std::vector<bool> ScoreDatabase::insert_submissions(const std::vector<StoredSubmission>& submissions) {
    // Rows go in as they arrived (the lower id wins a tie on the table); the bests and totals
    // they raise are written in one order (campaign, client, location) by every server, so
    // transactions of several servers that touch the same client wait for each other and never
    // deadlock.
    return _with_connection([&](SqlConnection* db) {
        // The checkpointer may hold the writer a moment between two batches (never during one).
        std::unique_lock<std::mutex> gate;
        if (checkpointer_) gate = std::unique_lock(write_gate_);
        std::vector<bool> stored(submissions.size(), false);
        std::vector<std::int64_t> row_ids(submissions.size(), 0);
        std::vector<SqlValue> params;
        db->begin_write();
        try {
            for (std::size_t at = 0; at < submissions.size();) {
                const std::size_t rows = rows_for_statement(submissions.size() - at);
                params.clear();
                params.reserve(rows * SUBMISSION_COLUMN_COUNT);
                // Which of this statement's submissions has an id (the first, should one come twice).
                std::unordered_map<std::string_view, std::size_t> by_id;
                for (std::size_t i = at; i < at + rows; ++i) {
                    add_submission_values(params, submissions[i]);
                    by_id.emplace(submissions[i].record.submission_id, i);
                }
                for (const SqlRow& row : db->query(insert_submissions_sql(rows), params)) {
                    const auto found = by_id.find(cell_text(row[1]));
                    if (found == by_id.end()) throw SqlError("the database stored a submission it was not given");
                    stored[found->second] = true;
                    row_ids[found->second] = cell_integer(row[0]);
                }
                at += rows;
            }
            // The replays kept for replay.php, with the rows they came with.
            for (std::size_t i = 0; i < submissions.size(); ++i) {
                if (stored[i] && !submissions[i].replay_base64.empty()) {
                    db->query(INSERT_REPLAY, {row_ids[i], submissions[i].replay_base64});
                }
            }
            _raise_bests(*db, submissions, stored, row_ids);
            db->commit();
        } catch (...) {
            db->rollback();
            throw;
        }
        return stored;
    });
}

void ScoreDatabase::_raise_bests(SqlConnection& db, const std::vector<StoredSubmission>& submissions,
                                 const std::vector<bool>& stored, const std::vector<std::int64_t>& row_ids) {
    // Each best a new row may raise, once: its highest score in the batch (ties: the earlier
    // row), since one statement may not name a best twice. A repeat changes nothing.
    struct Raise {
        const Submission* record;
        std::int64_t row_id;
    };
    using BestKey = std::tuple<std::int64_t, std::string_view, std::string_view>;  // campaign, client, location
    std::map<BestKey, Raise> raises;
    for (std::size_t i = 0; i < submissions.size(); ++i) {
        if (!stored[i]) continue;
        const Submission& r = submissions[i].record;
        const auto [it, added] = raises.try_emplace(BestKey{r.campaign_data_version, r.client_id, r.level_id},
                                                    Raise{&r, row_ids[i]});
        Raise& kept = it->second;
        if (!added && (r.score > kept.record->score || (r.score == kept.record->score && row_ids[i] < kept.row_id))) {
            kept = Raise{&r, row_ids[i]};
        }
    }
    std::vector<const std::pair<const BestKey, Raise>*> in_order;
    in_order.reserve(raises.size());
    for (const auto& entry : raises) in_order.push_back(&entry);
    // Every client whose sum changed, with the row that changed it last.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> totals;
    std::vector<SqlValue> params;
    for (std::size_t at = 0; at < in_order.size();) {
        const std::size_t rows = rows_for_statement(in_order.size() - at);
        params.clear();
        params.reserve(rows * 4);
        for (std::size_t i = at; i < at + rows; ++i) {
            const Submission& r = *in_order[i]->second.record;
            params.insert(params.end(), {r.campaign_data_version, r.client_id, r.level_id, r.score});
        }
        for (const SqlRow& row : db.query(raise_client_bests_sql(rows), params)) {
            const std::int64_t campaign = cell_integer(row[0]);
            const std::string client = cell_text(row[1]);
            const std::string level = cell_text(row[2]);
            const auto found = raises.find(BestKey{campaign, client, level});
            if (found == raises.end()) throw SqlError("the database raised a best it was not given");
            std::int64_t& last = totals[{campaign, client}];
            last = std::max(last, found->second.row_id);
        }
        at += rows;
    }
    for (const auto& [key, row_id] : totals) db.query(SET_CLIENT_TOTAL, {key.first, key.second, row_id});
}

// ---------------------------------------------------------------------------------------------
// the table and the replays
// ---------------------------------------------------------------------------------------------

LeaderboardTable ScoreDatabase::leaderboard(std::int64_t campaign_data_version,
                                            const std::vector<std::string>& level_ids) {
    std::vector<SqlValue> params{campaign_data_version};
    for (const std::string& id : level_ids) params.emplace_back(id);
    const SqlRows rows =
        _with_connection([&](SqlConnection* db) { return db->query(leaderboard_sql(level_ids.size()), params); });
    LeaderboardTable table;
    std::vector<std::optional<BestScore>> best(level_ids.size());
    for (const SqlRow& row : rows) {
        const std::int64_t kind = cell_integer(row[0]);
        BestScore score{cell_text(row[1]), cell_integer(row[2]), cell_integer(row[3]), cell_integer(row[4]) != 0,
                        cell_integer(row[5]) != 0};
        if (kind == 0) table.global_best = std::move(score);
        else if (kind <= static_cast<std::int64_t>(level_ids.size())) best[static_cast<std::size_t>(kind - 1)] = std::move(score);
    }
    for (std::size_t i = 0; i < level_ids.size(); ++i) {
        if (best[i]) table.levels.push_back({level_ids[i], std::move(*best[i])});
    }
    return table;
}

std::optional<StoredReplay> ScoreDatabase::replay(std::int64_t row_id) {
    const SqlRows rows = _with_connection([&](SqlConnection* db) { return db->query(READ_REPLAY, {row_id}); });
    if (rows.empty()) return std::nullopt;
    const SqlRow& row = rows[0];
    return StoredReplay{.row_id = row_id,
                        .replay_base64 = cell_text(row[0]),
                        .level_id = cell_text(row[1]),
                        .level_number = cell_integer(row[2]),
                        .player_name = cell_text(row[3]),
                        .score = cell_integer(row[4]),
                        .verified = cell_integer(row[5]) != 0};
}

// ---------------------------------------------------------------------------------------------
// clients and settings
// ---------------------------------------------------------------------------------------------

std::int64_t ScoreDatabase::remember_client_version(const std::string& client_id, std::int64_t version,
                                                    std::int64_t now) {
    return remember_client_versions({{client_id, version}}, now).at(0);
}

std::vector<std::int64_t> ScoreDatabase::remember_client_versions(
    const std::vector<std::pair<std::string, std::int64_t>>& clients, std::int64_t now) {
    return _with_connection([&](SqlConnection* db) {
        std::vector<std::int64_t> agreed;
        agreed.reserve(clients.size());
        db->begin_write();
        try {
            for (const auto& [client_id, version] : clients) {
                const SqlRows rows = db->query(REMEMBER_CLIENT, {client_id, version, now});
                agreed.push_back(rows.empty() ? version : cell_integer(rows[0][0]));
            }
            db->commit();
        } catch (...) {
            db->rollback();
            throw;
        }
        return agreed;
    });
}

std::optional<std::int64_t> ScoreDatabase::started_campaign_data_version() {
    const SqlRows rows = _with_connection(
        [&](SqlConnection* db) { return db->query(READ_SETTING, {std::string(CAMPAIGN_SETTING)}); });
    if (rows.empty()) return std::nullopt;
    return cell_integer(rows[0][0]);
}

void ScoreDatabase::start_campaign_data_version(std::int64_t version) {
    _with_connection([&](SqlConnection* db) {
        return db->query(WRITE_SETTING, {std::string(CAMPAIGN_SETTING), std::to_string(version)});
    });
}

// ---------------------------------------------------------------------------------------------
// the operator's commands
// ---------------------------------------------------------------------------------------------

std::vector<SubmissionSummary> ScoreDatabase::list_submissions(const PlayerSelector& who) {
    const bool by_client = who.player_name.empty();
    const std::string sql = std::string(SUMMARY_COLUMNS) + std::string(by_client ? LIST_BY_CLIENT : LIST_BY_PLAYER);
    const SqlRows rows = _with_connection(
        [&](SqlConnection* db) { return db->query(sql, {by_client ? who.client_id : who.player_name}); });
    std::vector<SubmissionSummary> list;
    for (const SqlRow& row : rows) {
        list.push_back({cell_integer(row[0]), cell_text(row[1]), cell_text(row[2]), cell_text(row[3]),
                        cell_integer(row[4]), cell_integer(row[5]), cell_integer(row[6]), cell_text(row[7]),
                        cell_text(row[8]), cell_integer(row[9]), cell_integer(row[10]) != 0});
    }
    return list;
}

std::int64_t ScoreDatabase::hide_submissions(const PlayerSelector& who) {
    const bool by_client = who.player_name.empty();
    return _with_connection([&](SqlConnection* db) {
        db->begin_write();
        try {
            const SqlRows hidden =
                db->query(by_client ? HIDE_BY_CLIENT : HIDE_BY_PLAYER, {by_client ? who.client_id : who.player_name});
            _recount_clients(*db, hidden);
            db->commit();
            return static_cast<std::int64_t>(hidden.size());
        } catch (...) {
            db->rollback();
            throw;
        }
    });
}

void ScoreDatabase::_recount_clients(SqlConnection& db, const SqlRows& hidden) {
    std::set<std::string> clients;
    for (const SqlRow& row : hidden) clients.insert(cell_text(row[0]));
    for (const std::string& client : clients) {
        for (const std::string_view statement : RECOUNT_CLIENT) db.query(statement, {client});
    }
}

std::int64_t ScoreDatabase::ban_client(const std::string& client_id, std::int64_t now) {
    return _with_connection([&](SqlConnection* db) {
        db->begin_write();
        try {
            db->query(BAN_CLIENT, {client_id, now});
            const SqlRows hidden = db->query(HIDE_BY_CLIENT, {client_id});
            _recount_clients(*db, hidden);
            db->commit();
            return static_cast<std::int64_t>(hidden.size());
        } catch (...) {
            db->rollback();
            throw;
        }
    });
}

bool ScoreDatabase::unban_client(const std::string& client_id) {
    return !_with_connection([&](SqlConnection* db) { return db->query(UNBAN_CLIENT, {client_id}); }).empty();
}

std::vector<std::string> ScoreDatabase::banned_clients() {
    const SqlRows rows = _with_connection([&](SqlConnection* db) { return db->query(LIST_BANNED); });
    std::vector<std::string> ids;
    for (const SqlRow& row : rows) ids.push_back(cell_text(row[0]));
    return ids;
}

void ScoreDatabase::announce_server(const std::string& server_id, std::int64_t campaign_data_version,
                                    std::int64_t now) {
    _with_connection([&](SqlConnection* db) { return db->query(ANNOUNCE_SERVER, {server_id, campaign_data_version, now}); });
}

std::vector<ServerSeen> ScoreDatabase::servers_seen_since(std::int64_t since) {
    const SqlRows rows = _with_connection([&](SqlConnection* db) { return db->query(LIST_SERVERS, {since}); });
    std::vector<ServerSeen> seen;
    for (const SqlRow& row : rows) seen.push_back({cell_text(row[0]), cell_integer(row[1]), cell_integer(row[2])});
    return seen;
}

void ScoreDatabase::ping() {
    _with_connection([&](SqlConnection* db) { return db->query("SELECT 1"); });
}

std::int64_t ScoreDatabase::submission_count() {
    const SqlRows rows = _with_connection([&](SqlConnection* db) { return db->query(COUNT_SUBMISSIONS); });
    return rows.empty() ? 0 : cell_integer(rows[0][0]);
}

}  // namespace skyrend::server
