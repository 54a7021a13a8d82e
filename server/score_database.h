#pragma once
// The scores database: its schema (created and migrated by the server, with a schema version),
// the submissions, the per-location best scores, the campaign data version each client agreed
// to, and the service settings an operator changes while servers run. Holds no state of its own
// that matters beyond a pool of open connections, so any number of servers can share one
// PostgreSQL database. Every call may throw SqlError.
//
//   ScoreDatabase db(*parse_database_url("sqlite:scores.db"));
//   db.migrate();
//   const auto stored = db.insert_submissions({{.record = submission, .address = "127.0.0.1"}});
//   const LeaderboardTable table = db.leaderboard(1, {"zelenka_fields", "brodno_crossing"});
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/daily_records.h"
#include "server/record_validation.h"
#include "server/sql_connection.h"
#include "server/sqlite_checkpointer.h"

namespace skyrend::server {

/// A valid record as it is stored, with where and when it arrived.
struct StoredSubmission {
    Submission record;
    std::string address;           ///< the sender's address
    std::int64_t received_at = 0;  ///< Unix time in seconds
    bool verified = false;         ///< this service played its replay and found the record's battle
    std::string replay_base64{};   ///< its replay to keep for replay.php (base64); empty: none kept
};

struct BestScore {
    std::string player_name;
    std::int64_t score = 0;
    std::int64_t row_id = 0;   ///< the stored record's number (what replay.php asks for); 0 for a total
    bool verified = false;     ///< its replay was played by the service and matched
    bool has_replay = false;   ///< its replay is kept
};

/// A kept replay, with the record it came with.
struct StoredReplay {
    std::int64_t row_id = 0;
    std::string replay_base64;
    std::string level_id;
    std::int64_t level_number = 0;
    std::string player_name;
    std::int64_t score = 0;
    bool verified = false;
};

struct LevelBest {
    std::string level_id;
    BestScore best;
};

/// A daily challenge record as it is stored.
struct StoredDailySubmission {
    DailySubmission daily;
    std::string replay_base64;     ///< the battle's replay as the game sent it; empty when none
    bool verified = false;         ///< the service played the replay and it matched
    std::string address;
    std::int64_t received_at = 0;  ///< Unix time in seconds
};

/// One place on a day's board: each client's best of the day, ties in the order they arrived.
struct DailyPlace {
    int rank = 0;
    std::string player_name;
    std::int64_t score = 0;
};

struct DailyStanding {
    std::vector<DailyPlace> top;     ///< best first
    std::int64_t players = 0;        ///< clients with a record that day
    std::optional<DailyPlace> you;   ///< the asking client's place, if it has one
};

/// The table the game's map shows.
struct LeaderboardTable {
    std::optional<BestScore> global_best;  ///< the best campaign total; nothing before any submission
    std::vector<LevelBest> levels;         ///< locations with a score, in campaign order
};

/// One stored submission, as the operator's commands list it.
struct SubmissionSummary {
    std::int64_t id = 0;
    std::string submission_id;
    std::string player_name;
    std::string level_id;
    std::int64_t score = 0;
    std::int64_t campaign_total = 0;
    std::int64_t campaign_data_version = 0;
    std::string client_id;
    std::string address;
    std::int64_t received_at = 0;
    bool hidden = false;
};

/// A server that uses the database, as it last said.
struct ServerSeen {
    std::string server_id;                  ///< "HOST:PORT"
    std::int64_t campaign_data_version = 0; ///< the campaign its settings (its pack) name
    std::int64_t seen_at = 0;               ///< Unix time
};

/// Whose submissions an operator's command means.
struct PlayerSelector {
    std::string player_name;  ///< set this ...
    std::string client_id;    ///< ... or this
};

class ScoreDatabase {
public:
    /// Newest schema this server knows.
    static constexpr int SCHEMA_VERSION = 5;

    /// Opens no connection yet; the first call does (so a bad address shows at migrate()). Holds
    /// at most `max_connections` open (a caller waits a moment for one, then gets SqlError) and
    /// closes those unused for `idle_close`. An SQLite URL with `sqlite_background_checkpoints`
    /// also starts the checkpoint thread (it waits for the file to exist).
    explicit ScoreDatabase(DatabaseUrl url, std::size_t max_connections = 20,
                           std::chrono::seconds idle_close = std::chrono::seconds(60));
    ~ScoreDatabase();

    /// Creates the tables or brings them to `target` (the newest by default), one migration at
    /// a time under the database's write lock, so servers starting together do it once.
    /// Throws SqlError for a database made by a newer server.
    void migrate(int target = SCHEMA_VERSION);
    /// The schema version stored in the database; 0 before the first migration.
    int schema_version();

    /// Stores the submissions in one transaction; for each, true when it was new and false when
    /// its submission_id was already stored (nothing is changed then).
    std::vector<bool> insert_submissions(const std::vector<StoredSubmission>& submissions);

    /// Stores a daily challenge record and raises its client's best of the day; false when its
    /// submission_id was already stored (nothing is changed then).
    bool insert_daily_submission(const StoredDailySubmission& submission);
    /// The day's `top_count` best places, how many played, and `client_id`'s place.
    DailyStanding daily_standing(const std::string& daily_date, const std::string& client_id, std::int64_t top_count);
    /// Best score per location (ties: the earlier submission) and the best campaign total, among
    /// the visible submissions of one campaign data version, for the given location ids.
    LeaderboardTable leaderboard(std::int64_t campaign_data_version, const std::vector<std::string>& level_ids);
    /// The replay kept with stored record number `row_id`; nothing when none is kept or the
    /// record is hidden.
    std::optional<StoredReplay> replay(std::int64_t row_id);

    /// Records that `client_id` agreed to `version` and returns the highest version it agreed to.
    std::int64_t remember_client_version(const std::string& client_id, std::int64_t version, std::int64_t now);
    /// The same for many clients in one transaction; for each, the highest version it agreed to.
    std::vector<std::int64_t> remember_client_versions(const std::vector<std::pair<std::string, std::int64_t>>& clients,
                                                       std::int64_t now);

    /// The campaign data version an operator started with `new-campaign`; nothing before that.
    std::optional<std::int64_t> started_campaign_data_version();
    void start_campaign_data_version(std::int64_t version);

    std::vector<SubmissionSummary> list_submissions(const PlayerSelector& who);
    /// Hides a player's submissions from the table; returns how many were hidden now. They stay
    /// stored, so a copy the game sends again is still known and not counted a second time.
    std::int64_t hide_submissions(const PlayerSelector& who);

    /// Refuses a client's records from now on and hides those stored; returns how many were hidden.
    std::int64_t ban_client(const std::string& client_id, std::int64_t now);
    /// Lifts a ban (the records it hid stay hidden); false when the client was not banned.
    bool unban_client(const std::string& client_id);
    std::vector<std::string> banned_clients();

    /// All stored submissions, hidden ones included.
    std::int64_t submission_count();

    SqlDialect dialect() const { return url_.dialect; }
    /// The most connections this pool opens.
    std::size_t connection_cap() const { return max_connections_; }
    /// Records that a server runs with the campaign its settings name (servers do so every minute).
    void announce_server(const std::string& server_id, std::int64_t campaign_data_version, std::int64_t now);
    std::vector<ServerSeen> servers_seen_since(std::int64_t since);

    /// Runs a statement that touches nothing: throws SqlError when the database does not answer.
    void ping();
    /// Connections open now, in use or idle.
    std::size_t open_connections() const;

private:
    using Clock = std::chrono::steady_clock;
    /// How long a job waits for a connection when all are in use.
    static constexpr std::chrono::milliseconds POOL_WAIT{1500};
    class Lease;
    struct Idle {
        std::unique_ptr<SqlConnection> connection;
        Clock::time_point since;
    };
    std::unique_ptr<Lease> _lease(bool fresh);
    void _release(std::unique_ptr<SqlConnection> connection);  ///< null: it was closed
    template <class Job>
    auto _with_connection(Job&& job);
    /// Raises the bests and totals of the clients whose rows were `stored` (with their row ids).
    static void _raise_bests(SqlConnection& db, const std::vector<StoredSubmission>& submissions,
                             const std::vector<bool>& stored, const std::vector<std::int64_t>& row_ids);
    /// Works out again the bests and totals of the clients named in `hidden` (one id a row).
    static void _recount_clients(SqlConnection& db, const SqlRows& hidden);

    DatabaseUrl url_;
    std::size_t max_connections_;
    std::chrono::seconds idle_close_;
    mutable std::mutex mutex_;
    std::condition_variable free_;
    std::size_t open_ = 0;
    std::vector<Idle> idle_;  ///< oldest first
    std::mutex write_gate_;  ///< held by insert_submissions' transactions (the checkpointer waits on it)
    std::unique_ptr<SqliteCheckpointer> checkpointer_;
};

}  // namespace skyrend::server
