#pragma once
// The service's settings: defaults, then server.ini (--config), then the command line's flags,
// which win over the file. The campaign's location ids and the version policy can come from a
// game pack's game.ini (--pack); the API keys from a keys file or SKYREND_SERVER_KEYS, never
// from the command line.
//
//   ConfigLoad load = load_server_config(args, getenv("SKYREND_SERVER_KEYS"));
//   if (!load.errors.empty()) { for (auto& e : load.errors) print(e); return 2; }
//   const ServerConfig& config = load.config;
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/api_keys.h"
#include "server/http_server.h"
#include "server/rate_limiter.h"
#include "server/record_validation.h"

namespace skyrend::server {

/// What version.php answers, besides the client's own agreed version.
struct VersionPolicySettings {
    std::string latest_version = "0.0.0";
    std::string min_supported_version = "0.0.0";
    std::string download_url;
    std::int64_t campaign_data_version = 1;  ///< raised for every server by `new-campaign`
};

struct ServerConfig {
    std::string listen_host = "127.0.0.1";
    int listen_port = 8080;  ///< 0: the system picks one (printed at start)
    std::string database = "sqlite:skyrend-scores.db";
    std::string keys_file;
    std::string pack_dir;
    SubmissionRules rules;  ///< location ids and score limits
    VersionPolicySettings version;
    RateLimit client_limit{1.0, 20.0};   ///< submissions per client id
    RateLimit address_limit{5.0, 60.0};  ///< submissions, and apart from them version checks, per sender address
    std::string allowed_origin;          ///< the browser build's origin for CORS; "" none
    std::string access_log = "-";        ///< "-" standard error, "off", or a file
    RateLimit fetch_limit{20.0, 60.0};   ///< leaderboard fetches per sender address
    int threads = 16;                    ///< threads for work that may wait on the database
    int io_threads = 4;                  ///< threads serving the connections
    /// Most database connections one server holds: four servers and psql fit in PostgreSQL's
    /// stock max_connections of 100.
    int db_connections = 20;
    /// SQLite: sync at every commit; false (the default): at checkpoints, which loses nothing
    /// answered ok to a crash of the server, only to a power cut.
    bool sqlite_full_sync = false;
    HttpLimits http;
    bool trust_forwarded_for = false;    ///< take the address from X-Forwarded-For (behind a proxy)
    bool verify_replays = false;         ///< play each submitted replay before storing its record
    bool require_replays = false;        ///< refuse records without a replay
    std::string game_binary;             ///< the game that plays them (with the pack of --pack)
    int replay_workers = 2;              ///< replays played at once
    int replay_queue = 16;               ///< replays waiting before the service answers 503
    int replay_cpu_seconds = 30;         ///< CPU time one replay may take
    ApiKeys keys;
};

/// What the command line asks for.
enum class ServerCommand {
    serve,
    check_config,
    list_submissions,    ///< list-submissions --player NAME | --client-id ID
    delete_submissions,  ///< delete-submissions --player NAME | --client-id ID
    new_campaign,        ///< new-campaign [VERSION] --yes
    ban_client,          ///< ban-client ID
    unban_client,        ///< unban-client ID
    help,
};

struct ConfigLoad {
    ServerConfig config;
    ServerCommand command = ServerCommand::serve;
    std::string player_name;                 ///< for the list and delete commands
    std::string client_id;                   ///< for the list and delete commands
    std::optional<std::int64_t> new_version; ///< for new-campaign
    bool all_clients = false;                ///< delete-submissions --player: every client id of that name
    bool yes = false;                        ///< new-campaign: the operator confirmed
    std::vector<std::string> errors;         ///< empty when everything is usable
    std::vector<std::string> warnings;
};

/// Reads the command line (without the program name), server.ini and the pack. `keys_env` is
/// the value of SKYREND_SERVER_KEYS, or null.
ConfigLoad load_server_config(const std::vector<std::string>& args, const char* keys_env);

/// The usage text of --help.
std::string server_usage();

/// Reads "HOST:PORT" or "[IPv6]:PORT"; false when malformed.
bool parse_listen_address(const std::string& text, std::string& host, int& port);

/// The location ids of a game pack's game.ini, in campaign order (`[location_N] id`, default
/// "location_N"), and its `[game]` versions.
struct PackCampaign {
    std::vector<std::string> level_ids;
    std::string game_version;              ///< "" when the pack names none
    std::int64_t campaign_data_version = 1;
};
/// Reads DIR/game.ini; the error names what is wrong.
std::optional<PackCampaign> read_pack_campaign(const std::string& pack_dir, std::string& error);

}  // namespace skyrend::server
