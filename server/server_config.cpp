/*
 * Builds the service's settings from defaults, a server.ini, a game pack and the command line, and
 * gathers what is wrong with them as text for the operator. load_server_config drives it: the
 * arguments are split first, because they name the config file, then that file's values go into
 * one text-only table and the flags are written over them. Only after that merge are the values
 * parsed, range-checked and stored in the typed ServerConfig. Problems are collected in the errors
 * and warnings of one ConfigLoad instead of stopping at the first, so a caller has to look at
 * errors before it uses the config.
 */
#include "server/server_config.h"

// Contents: the settings table · reading the pack · the command line · applying the settings

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/ini/ini_text.h"
#include "server/plain_text.h"
#include "server/sql_connection.h"

namespace skyrend::server {

// ---------------------------------------------------------------------------------------------
// the settings table
// ---------------------------------------------------------------------------------------------

namespace {

// One setting: where it sits in server.ini and which flag sets it.
struct Setting {
    const char* section;
    const char* key;
    // Compared with the whole argument name, so the leading dashes belong to it.
    const char* flag;
    bool is_path;  ///< a relative path in server.ini is taken from the file's folder
};

// Ties a flag to the section and key under which load_server_config later looks the value up. A
// new row makes the flag accepted and merged, but it changes nothing until load_server_config
// reads that same section and key.
constexpr std::array SETTINGS = {
    Setting{"server", "listen", "--listen", false},
    Setting{"server", "database", "--database", true},
    Setting{"server", "keys_file", "--keys-file", true},
    Setting{"server", "pack", "--pack", true},
    Setting{"server", "allowed_origin", "--allowed-origin", false},
    Setting{"server", "access_log", "--access-log", true},
    Setting{"server", "threads", "--threads", false},
    Setting{"server", "trust_forwarded_for", "--trust-forwarded-for", false},
    Setting{"replays", "verify", "--verify-replays", false},
    Setting{"replays", "require", "--require-replays", false},
    Setting{"replays", "game_binary", "--game-binary", true},
    Setting{"replays", "workers", "--replay-workers", false},
    Setting{"replays", "queue", "--replay-queue", false},
    Setting{"replays", "cpu_seconds", "--replay-cpu-seconds", false},
    Setting{"campaign", "level_ids", "--level-ids", false},
    Setting{"campaign", "max_score", "--max-score", false},
    Setting{"campaign", "max_campaign_total", "--max-campaign-total", false},
    Setting{"version", "latest_version", "--latest-version", false},
    Setting{"version", "min_supported_version", "--min-supported-version", false},
    Setting{"version", "download_url", "--download-url", false},
    Setting{"version", "campaign_data_version", "--campaign-data-version", false},
    Setting{"limits", "submit_rate", "--submit-rate", false},
    Setting{"limits", "submit_burst", "--submit-burst", false},
    Setting{"limits", "address_rate", "--address-rate", false},
    Setting{"limits", "address_burst", "--address-burst", false},
    Setting{"limits", "fetch_rate", "--fetch-rate", false},
    Setting{"limits", "fetch_burst", "--fetch-burst", false},
    Setting{"server", "io_threads", "--io-threads", false},
    Setting{"server", "db_connections", "--db-connections", false},
    Setting{"server", "sqlite_sync", "--sqlite-sync", false},
    Setting{"http", "max_connections", "--max-connections", false},
    Setting{"http", "max_connections_per_address", "--max-connections-per-address", false},
    Setting{"http", "max_header_fields", "--max-header-fields", false},
    Setting{"http", "max_header_bytes", "--max-header-bytes", false},
    Setting{"http", "header_timeout", "--header-timeout", false},
    Setting{"http", "request_timeout", "--request-timeout", false},
    Setting{"http", "idle_timeout", "--idle-timeout", false},
    Setting{"http", "write_timeout", "--write-timeout", false},
};

// Expects the bare flag, with any "=value" already cut off by read_command_line. The pointer leads
// into the static table, so it stays valid; null sends the caller on to its command and
// unknown-option branches.
const Setting* setting_of_flag(std::string_view flag) {
    for (const Setting& s : SETTINGS) {
        if (flag == s.flag) return &s;
    }
    return nullptr;
}

// Section and key must both match exactly: "threads" is found under "server" but not under
// "limits". Null makes read_config_file warn and skip the key.
const Setting* setting_of_key(std::string_view section, std::string_view key) {
    for (const Setting& s : SETTINGS) {
        if (section == s.section && key == s.key) return &s;
    }
    return nullptr;
}

// A relative path taken from `base`; "-" and "off" (for the access log) stay as they are.
std::string resolve_path(const std::string& value, const std::filesystem::path& base, bool is_database) {
    if (is_database) {
        const auto url = parse_database_url(value);
        // A URL that does not parse is handed back unchanged, so load_server_config can report it
        // later; one of another dialect has no local path to resolve.
        if (!url || url->dialect != SqlDialect::sqlite) return value;
        const std::filesystem::path path(url->target);
        // With the file in /etc/skyrend, "sqlite:scores.db" becomes
        // "sqlite:/etc/skyrend/scores.db". The prefix is put back because the result is parsed as
        // a database URL again.
        return path.is_absolute() ? value : "sqlite:" + (base / path).string();
    }
    if (value.empty() || value == "-" || value == "off") return value;
    const std::filesystem::path path(value);
    return path.is_absolute() ? value : (base / path).string();
}

// Accepts a text only when the number fills it completely: "2.5" passes, "2.5s" stops short of the
// end and fails. from_chars also reads "inf" and "nan", which is why isfinite is checked. `out`
// may already be overwritten when false is returned, as with "2.5s".
bool parse_real(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out);
}

// The result tells whether the text was a boolean, not which one: "off" sets `out` to false and
// returns true. Matching is case-sensitive, and `out` keeps its value when the text is refused, so
// a default survives.
bool parse_bool(const std::string& text, bool& out) {
    if (text == "true" || text == "1" || text == "yes" || text == "on") return out = true, true;
    if (text == "false" || text == "0" || text == "no" || text == "off") return out = false, true;
    return false;
}

// The value of `[section] key` as text (a number or a boolean as it is written back); nothing
// when absent.
std::optional<std::string> setting_text(const engine::IniFile& file, std::string_view section, std::string_view key) {
    const engine::IniValue* value = file.find(section, key);
    // Callers treat nullopt as "not set" and keep their default, while an empty text counts as a
    // value that was set.
    if (value == nullptr) return std::nullopt;
    return engine::ini_to_text(*value);
}

// `[section] key` as a whole number; `fallback` when absent, and `error` set when it is none.
std::int64_t whole_number(const engine::IniFile& file, std::string_view section, std::string_view key,
                          std::int64_t fallback, std::string& error) {
    const auto text = setting_text(file, section, key);
    if (!text) return fallback;
    const auto number = parse_integer(*text);
    if (!number) {
        // The fallback is still returned after a bad number, so the return value alone does not
        // show failure; callers have to test `error`. It is never cleared here, which means it
        // must be empty beforehand for that test to mean anything.
        error = "[" + std::string(section) + "] " + std::string(key) + " must be a whole number, not '" + *text + "'";
    }
    return number.value_or(fallback);
}

// A file read by the engine's INI reader; nothing, with `error` naming the path (and the line),
// when it cannot be read or does not parse.
std::optional<engine::IniFile> read_ini(const std::string& path, engine::IniValues values, std::string& error) {
    std::string text;
    if (!read_whole_file(path, text)) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // `values` decides how entries are stored: read_pack_campaign asks for typed ones,
    // read_config_file for texts that are parsed only after merging.
    engine::IniParseResult parsed = engine::parse_ini(text, values);
    if (!parsed) {
        error = path + ": line " + std::to_string(parsed.error.line) + ": " + parsed.error.message;
        return std::nullopt;
    }
    return std::move(parsed.file);
}

// Digits and dots only, with no dot at either end: "1.2.0" and "7" pass, "v1.2", "1.2." and an
// empty text do not.
bool is_dotted_version(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (const char c : text) {
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// reading the pack
// ---------------------------------------------------------------------------------------------

std::optional<PackCampaign> read_pack_campaign(const std::string& pack_dir, std::string& error) {
    // `error` must come in empty, since the checks after whole_number take any text in it as a
    // failure. On nullopt it holds the message to show.
    const std::string path = (std::filesystem::path(pack_dir) / "game.ini").string();
    // Typed, as the game reads it: a value the game could not read is one the service does not take.
    std::string read_error;
    const std::optional<engine::IniFile> ini = read_ini(path, engine::IniValues::typed, read_error);
    if (!ini) {
        error = "the pack's " + read_error;
        return std::nullopt;
    }
    PackCampaign campaign;
    // A pack without location_count is read as having one location.
    const std::int64_t count = whole_number(*ini, "campaign", "location_count", 1, error);
    if (!error.empty()) return std::nullopt;
    // Checked before the loop, so a wrong count can neither give an empty campaign nor make the
    // loop build a huge list.
    if (count < 1 || count > 1000) {
        error = path + ": [campaign] location_count must be from 1 to 1000";
        return std::nullopt;
    }
    // Sections are numbered from 1 and the ids keep that order. With a count of 3 and only
    // location_2 naming an id, "keep", the list is location_1, keep, location_3; a missing section
    // is no error.
    for (std::int64_t n = 1; n <= count; ++n) {
        const std::string section = "location_" + std::to_string(n);
        std::string id(trim_blanks(setting_text(*ini, section, "id").value_or("")));
        if (id.empty()) id = section;  // the game's default id, "location_%d"
        campaign.level_ids.push_back(std::move(id));
    }
    // An empty version is allowed here; load_server_config then leaves its own latest_version in
    // place.
    campaign.game_version = setting_text(*ini, "game", "game_version").value_or("");
    // Zero and negative numbers are raised to 1, and a missing key gives 1 as well. Only a value
    // that is no whole number fails, through the `error` check that follows.
    campaign.campaign_data_version = std::max<std::int64_t>(1, whole_number(*ini, "game", "campaign_data_version", 1, error));
    if (!error.empty()) return std::nullopt;
    return campaign;
}

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:8080" gives host "::1" and port
// 8080. ":8080" is refused for lack of a host, and port 0 is accepted. `host` may already be
// changed when false is returned, while `port` is written only on success.
bool parse_listen_address(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    // The brackets only mark off the host in the text. "[]" becomes empty here and is caught by
    // the host.empty() test below.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const auto number = parse_integer(std::string_view(text).substr(colon + 1));
    if (!number || *number < 0 || *number > 65535 || host.empty()) return false;
    port = static_cast<int>(*number);
    return true;
}

// This text is kept by hand apart from SETTINGS and the defaults, so a changed flag, default or
// limit has to be changed here too.
std::string server_usage() {
    return "skyrend-server: the leaderboard and version service of Korvania: Skyrend\n"
           "\n"
           "Usage: skyrend-server [COMMAND] [options]\n"
           "\n"
           "Commands:\n"
           "  (none)                         serve leaderboard.php, submit-score.php and version.php\n"
           "  --check-config                 read every setting, the keys, the pack and the database; exit 0 if usable\n"
           "  list-submissions --player NAME | --client-id ID\n"
           "                                 list a player's submissions\n"
           "  delete-submissions --player NAME | --client-id ID\n"
           "                                 hide a player's submissions from the leaderboard (for cheaters)\n"
           "  new-campaign [VERSION] --yes   start a new campaign data version (default: the current one + 1)\n"
           "  ban-client ID                  refuse a client's records (403) and hide those stored\n"
           "  unban-client ID                accept that client's records again\n"
           "  (delete-submissions --player NAME asks for --all-clients when several clients use that name)\n"
           "\n"
           "Options (each wins over the same setting in the --config file):\n"
           "  --config FILE                  server.ini\n"
           "  --listen HOST:PORT             address to serve on (default 127.0.0.1:8080; port 0: any free port)\n"
           "  --database URL                 sqlite:PATH (default sqlite:skyrend-scores.db) or postgresql://...\n"
           "  --keys-file PATH               API keys, one a line (or set SKYREND_SERVER_KEYS)\n"
           "  --pack DIR                     a game pack: the campaign's location ids and [game] versions\n"
           "  --level-ids A,B,...            the campaign's location ids, in order (instead of --pack)\n"
           "  --max-score N                  highest score accepted for one location\n"
           "  --max-campaign-total N         highest campaign total accepted\n"
           "  --latest-version V             newest build (default: the pack's game_version)\n"
           "  --min-supported-version V      oldest build allowed to play (default 0.0.0)\n"
           "  --download-url URL             where players get a new build\n"
           "  --campaign-data-version N      the campaign the service runs (default: the pack's)\n"
           "  --submit-rate R --submit-burst B     submissions per second and burst, per client id\n"
           "  --address-rate R --address-burst B   the same per sender address\n"
           "  --allowed-origin ORIGIN        let a browser build served from ORIGIN call the service\n"
           "  --access-log FILE|-|off        one line per request (default -, standard error)\n"
           "  --fetch-rate R --fetch-burst B       leaderboard fetches per second and burst, per sender address\n"
           "  --threads N                    threads for database reads (default 16)\n"
           "  --io-threads N                 threads serving connections (default 4)\n"
           "  --db-connections N             most database connections this server holds open (default 20)\n"
           "  --sqlite-sync normal|full      SQLite: sync the log at checkpoints (normal, the default: a crash\n"
           "                                 loses nothing, a power cut the last commits) or at every commit\n"
           "                                 (normal: a crash loses nothing, a power cut may lose the last commits)\n"
           "  --max-connections N            open connections in all (default 10000); past it new ones are closed\n"
           "  --max-connections-per-address N  open connections from one address (default 256)\n"
           "  --max-header-fields N          header lines in one request (default 64; 431 past it)\n"
           "  --max-header-bytes N           request line and headers in bytes (default 8192; 431 past it)\n"
           "  --header-timeout S             seconds from a request's first byte to its last header (default 10; 408)\n"
           "  --request-timeout S            seconds from a request's first byte to its last body byte (default 20; 408)\n"
           "  --idle-timeout S               seconds a kept-alive connection may wait for its next request (default 15)\n"
           "  --write-timeout S              seconds a client may take to read an answer (default 10)\n"
           "Every option also takes the form --option=VALUE.\n"
           "  --trust-forwarded-for          take the sender's address from X-Forwarded-For (behind a proxy)\n"
           "  --verify-replays               store a record that carries a replay only when the game, playing it\n"
           "                                 (--game-binary PATH, with --pack), finds its outcome and score\n"
           "  --require-replays              refuse records without a replay (implies --verify-replays)\n"
           "  --replay-workers N --replay-queue N --replay-cpu-seconds S   the checks' limits (2, 16, 30)\n";
}

// ---------------------------------------------------------------------------------------------
// the command line
// ---------------------------------------------------------------------------------------------

namespace {

// The flags are stored in the same form as the parsed server.ini, under the same section and key,
// which lets load_server_config lay them over the file's values with one loop.
struct CommandLine {
    engine::IniFile flags;  ///< every value a text
    // Kept outside `flags` because it names the file to merge and is not itself a setting. Empty
    // means no file is read.
    std::string config_path;
};

// Walks the arguments once, and `i` also moves inside the branches that consume a following
// argument. The order of the branches matters: bare switches and key flags are tested before the
// settings table, and command words after it. Errors are added to `load` and the walk goes on.
void read_command_line(const std::vector<std::string>& args, CommandLine& line, ConfigLoad& load) {
    bool command_seen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--flag=value" is the same as "--flag value".
        std::string a = args[i];
        // Optional rather than a plain string, so that "--level-ids=" counts as an empty value
        // given and does not take the next argument.
        std::optional<std::string> inline_value;
        if (a.starts_with("--")) {
            // Only the first '=' splits: "--player=a=b" is the flag "--player" with the value
            // "a=b". After this `a` holds the name alone, which the comparisons below and the
            // error texts rely on.
            if (const std::size_t eq = a.find('='); eq != std::string::npos) {
                inline_value = a.substr(eq + 1);
                a.resize(eq);
            }
        }
        // Fetches the value of the current flag, from behind the '=' or from the next argument. In
        // the second case it advances `i`, so the loop does not read the value again as an option.
        // When nothing is left it records the error and leaves `out` untouched.
        const auto value = [&](std::string& out) {
            if (inline_value) {
                out = *inline_value;
                return true;
            }
            if (i + 1 >= args.size()) {
                load.errors.push_back(a + " needs a value");
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            load.command = ServerCommand::help;
        } else if (a == "--check-config") {
            load.command = ServerCommand::check_config;
        } else if (a == "--config") {
            value(line.config_path);
        } else if (a == "--player") {
            value(load.player_name);
        } else if (a == "--client-id") {
            value(load.client_id);
        } else if (a == "--all-clients" && !inline_value) {
            load.all_clients = true;
        } else if (a == "--yes" && !inline_value) {
            load.yes = true;
        } else if (a == "--trust-forwarded-for" && !inline_value) {
            // The bare switch stands for "true" and leaves the next argument alone. Written as
            // "--trust-forwarded-for=off" it skips this branch, reaches the settings table below
            // and is stored as "off" for parse_bool; the two replay switches work the same way.
            line.flags.set("server", "trust_forwarded_for", std::string("true"));
        } else if (a == "--verify-replays" && !inline_value) {
            line.flags.set("replays", "verify", std::string("true"));
        } else if (a == "--require-replays" && !inline_value) {
            line.flags.set("replays", "require", std::string("true"));
        } else if (a == "--api-key" || a == "--key" || a == "--keys") {
            // The message can name the flag because an inline value has already been cut from `a`.
            load.errors.push_back(a + ": keys never go on the command line (they would show in the process list); "
                                      "use --keys-file PATH or SKYREND_SERVER_KEYS");
            // Left in place, the key would be read as a command word or option and repeated in an
            // error message. An argument starting with "--" is taken for the next option and stays
            // to be read.
            if (!inline_value && i + 1 < args.size() && !args[i + 1].starts_with("--")) ++i;  // skip the key, never echo it
        } else if (const Setting* s = setting_of_flag(a)) {
            if (value(v)) line.flags.set(s->section, s->key, v);
        } else if (!command_seen && !a.starts_with("-")) {
            // Only the first bare word is a command. In "serve now", "now" falls through to the
            // unknown-option error.
            command_seen = true;
            if (a == "serve") load.command = ServerCommand::serve;
            else if (a == "list-submissions") load.command = ServerCommand::list_submissions;
            else if (a == "delete-submissions") load.command = ServerCommand::delete_submissions;
            else if (a == "ban-client" || a == "unban-client") {
                load.command = a == "ban-client" ? ServerCommand::ban_client : ServerCommand::unban_client;
                // The id has to follow the command directly. A word starting with '-' is taken for
                // an option, so "ban-client --yes" reports a missing id and still reads --yes.
                if (i + 1 < args.size() && !args[i + 1].starts_with("-")) load.client_id = args[++i];
                else load.errors.push_back(a + " needs a client id");
            }
            else if (a == "new-campaign") {
                load.command = ServerCommand::new_campaign;
                // The version is optional: "new-campaign --yes" leaves new_version as it was, and
                // "new-campaign 7 --yes" sets it to 7.
                if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
                    load.new_version = parse_integer(args[++i]);
                    if (!load.new_version || *load.new_version < 1) {
                        // args[i] is the version itself here, since `i` was advanced when it was
                        // parsed. "0" and "abc" both end up at this message.
                        load.errors.push_back("new-campaign needs a whole number from 1, not '" + args[i] + "'");
                    }
                }
            } else {
                load.errors.push_back("unknown command '" + a + "' (see --help)");
            }
        } else {
            // Named without its value: a mistyped flag may carry a secret.
            load.errors.push_back("unknown option '" + a + "' (see --help)");
        }
    }
}

// server.ini, every value a text, with relative paths taken from its folder; unknown keys are
// warned about, and a key written into the file is refused.
void read_config_file(const std::string& path, engine::IniFile& merged, ConfigLoad& load) {
    std::string error;
    const std::optional<engine::IniFile> file = read_ini(path, engine::IniValues::texts, error);
    if (!file) {
        // An unreadable file adds an error and nothing to `merged`; the flags are still applied
        // and checked afterwards.
        load.errors.push_back(error);
        return;
    }
    // Made absolute first because a bare "server.ini" has no parent folder of its own. Started in
    // /srv, it gives the base /srv.
    const std::filesystem::path base = std::filesystem::absolute(path).parent_path();
    for (const char* section : {"server", "campaign", "version", "limits", "http"}) {
        const engine::IniSection* found = file->section(section);
        if (found == nullptr) continue;
        for (const auto& [key, stored] : found->entries()) {
            const std::string value = engine::ini_to_text(stored);
            // Tested before the table lookup, where such a name would only be an unknown setting
            // with a warning. The message names the key's place and leaves out its value.
            if (key == "api_key" || key == "api_keys" || key == "keys" || key == "key") {
                load.errors.push_back(path + ": [" + section + "] " + key +
                                      ": keys do not go in server.ini; name a keys_file instead");
                continue;
            }
            const Setting* s = setting_of_key(section, key);
            if (s == nullptr) {
                load.warnings.push_back(path + ": unknown setting [" + section + "] " + key + " ignored");
                continue;
            }
            // The database setting holds a URL with a "sqlite:" prefix, not a plain path, so
            // resolve_path has to take it apart first.
            const bool is_database = std::string_view(s->key) == "database";
            merged.set(section, key, s->is_path ? resolve_path(value, base, is_database) : value);
        }
    }
}

// Joins the keys of the file and of the environment text, so either source is enough and both can
// be used together. Messages name the file but hold no key.
void read_keys(ServerConfig& config, const char* keys_env, ConfigLoad& load) {
    std::vector<std::string> keys;
    if (!config.keys_file.empty()) {
        std::string text;
        if (!read_whole_file(config.keys_file, text)) {
            load.errors.push_back("cannot read the keys file " + config.keys_file);
        } else {
            keys = parse_key_list(text);
            struct stat info {};
            // S_IROTH is the read permission for users who are neither owner nor in the group. It
            // leads to a warning only, so loading goes on, and a failing stat is passed over.
            if (::stat(config.keys_file.c_str(), &info) == 0 && (info.st_mode & S_IROTH) != 0) {
                load.warnings.push_back("the keys file " + config.keys_file +
                                        " can be read by every user; chmod 600 it");
            }
            // Looks at the file's keys before those from the environment are added, so a named
            // file without keys is an error even when the environment supplies some.
            if (keys.empty()) load.errors.push_back("the keys file " + config.keys_file + " holds no key");
        }
    }
    if (keys_env != nullptr) {
        for (auto& key : parse_key_list(keys_env)) keys.push_back(std::move(key));
    }
    // Applies only when no file was named; a named file that failed has already added its own
    // error above.
    if (keys.empty() && config.keys_file.empty()) {
        load.errors.push_back("no API keys: give --keys-file PATH or set SKYREND_SERVER_KEYS");
    }
    config.keys = ApiKeys(std::move(keys));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// applying the settings
// ---------------------------------------------------------------------------------------------

ConfigLoad load_server_config(const std::vector<std::string>& args, const char* keys_env) {
    ConfigLoad load;
    CommandLine line;
    read_command_line(args, line, load);
    // Help returns before the config file, the pack or the keys are touched, so it works with a
    // broken setup. Errors found in the arguments are still in `load`.
    if (load.command == ServerCommand::help) return load;

    engine::IniFile merged;  // every value a text
    if (!line.config_path.empty()) read_config_file(line.config_path, merged, load);
    // Runs after the file was read, which is what makes a flag win over the file. Paths from flags
    // are copied as typed and not resolved against the config file's folder.
    for (const Setting& s : SETTINGS) {
        if (auto v = setting_text(line.flags, s.section, s.key)) merged.set(s.section, s.key, std::move(*v));
    }

    ServerConfig& c = load.config;
    auto& errors = load.errors;
    const auto text = [&](const char* section, const char* key) { return setting_text(merged, section, key); };
    // An absent or refused setting leaves `out` at the value it had, which is the default or, for
    // the campaign data version, the pack's. With the range 1 to 1024, "0" adds an error and the
    // thread count stays as it was.
    const auto integer = [&](const char* section, const char* key, std::int64_t low, std::int64_t high,
                             auto& out) {
        const auto v = text(section, key);
        if (!v) return;
        const auto n = parse_integer(*v);
        if (!n || *n < low || *n > high) {
            errors.push_back(std::string("[") + section + "] " + key + " must be a whole number from " +
                             std::to_string(low) + " to " + std::to_string(high) + ", not '" + *v + "'");
            return;
        }
        // The cast goes to whatever type `out` has, so the range passed in has to fit that type.
        out = static_cast<std::remove_reference_t<decltype(out)>>(*n);
    };
    const auto real = [&](const char* section, const char* key, double& out) {
        const auto v = text(section, key);
        if (!v) return;
        // parse_real writes `out` before the sign is tested, so "-1" leaves -1 there next to the
        // error.
        if (!parse_real(*v, out) || out < 0) {
            errors.push_back(std::string("[") + section + "] " + key + " must be a number from 0, not '" + *v + "'");
        }
    };

    if (auto v = text("server", "listen"); v && !parse_listen_address(*v, c.listen_host, c.listen_port)) {
        errors.push_back("[server] listen must be HOST:PORT, not '" + *v + "'");
    }
    if (auto v = text("server", "database")) c.database = *v;
    if (!parse_database_url(c.database)) {
        errors.push_back("[server] database must be sqlite:PATH or a postgresql:// URL, not '" +
                         redact_database_url(c.database) + "'");
    }
    c.keys_file = text("server", "keys_file").value_or("");
    c.pack_dir = text("server", "pack").value_or("");
    c.allowed_origin = text("server", "allowed_origin").value_or("");
    c.access_log = text("server", "access_log").value_or("-");
    integer("server", "threads", 1, 1024, c.threads);
    if (auto v = text("server", "trust_forwarded_for"); v && !parse_bool(*v, c.trust_forwarded_for)) {
        errors.push_back("[server] trust_forwarded_for must be true or false, not '" + *v + "'");
    }

    // Pairs each key with the address of its flag, so parse_bool writes straight into the config.
    for (const auto& [key, out] : {std::pair<const char*, bool*>{"verify", &c.verify_replays},
                                   std::pair<const char*, bool*>{"require", &c.require_replays}}) {
        if (auto v = text("replays", key); v && !parse_bool(*v, *out))
            errors.push_back(std::string("[replays] ") + key + " must be true or false, not '" + *v + "'");
    }
    c.game_binary = text("replays", "game_binary").value_or("");
    integer("replays", "workers", 1, 256, c.replay_workers);
    integer("replays", "queue", 0, 100000, c.replay_queue);
    integer("replays", "cpu_seconds", 1, 3600, c.replay_cpu_seconds);
    // Has to come before the next check, so that --require-replays alone also demands the game
    // binary and the pack.
    if (c.require_replays) c.verify_replays = true;
    if (c.verify_replays && (c.game_binary.empty() || c.pack_dir.empty()))
        errors.push_back("--verify-replays needs the game (--game-binary PATH) and its pack (--pack DIR)");

    // The campaign: listed ids win over the pack's, and set versions over the pack's.
    std::optional<PackCampaign> pack;
    if (!c.pack_dir.empty()) {
        std::string error;
        pack = read_pack_campaign(c.pack_dir, error);
        // The pack is read even when level_ids is set, so a broken pack is an error in that case
        // too.
        if (!pack) errors.push_back(error);
    }
    if (auto v = text("campaign", "level_ids")) c.rules.level_ids = split_list(*v);
    else if (pack) c.rules.level_ids = pack->level_ids;
    // The upper bound is 9007199254740992. The shift needs the 64-bit 1, as an int is too narrow
    // to be shifted by 53.
    integer("campaign", "max_score", 0, std::int64_t{1} << 53, c.rules.max_score);
    integer("campaign", "max_campaign_total", 0, std::int64_t{1} << 53, c.rules.max_campaign_total);

    // The pack's versions go in first and the settings are written over them below. With a pack at
    // data version 3, a setting of 5 gives 5 and no setting leaves 3.
    if (pack && !pack->game_version.empty()) c.version.latest_version = pack->game_version;
    if (pack) c.version.campaign_data_version = pack->campaign_data_version;
    if (auto v = text("version", "latest_version")) c.version.latest_version = *v;
    if (auto v = text("version", "min_supported_version")) c.version.min_supported_version = *v;
    if (auto v = text("version", "download_url")) c.version.download_url = *v;
    integer("version", "campaign_data_version", 1, 1'000'000, c.version.campaign_data_version);
    // Checked once all sources are applied, so a bad version from the pack's game.ini is caught as
    // well as one from a flag or the file.
    for (const auto& [key, value] : {std::pair{"latest_version", c.version.latest_version},
                                     std::pair{"min_supported_version", c.version.min_supported_version}}) {
        if (!is_dotted_version(value)) {
            errors.push_back(std::string("[version] ") + key + " must be a dotted version such as 1.2.0, not '" +
                             value + "'");
        }
    }

    real("limits", "submit_rate", c.client_limit.rate_per_second);
    real("limits", "submit_burst", c.client_limit.burst);
    real("limits", "address_rate", c.address_limit.rate_per_second);
    real("limits", "address_burst", c.address_limit.burst);
    real("limits", "fetch_rate", c.fetch_limit.rate_per_second);
    real("limits", "fetch_burst", c.fetch_limit.burst);
    integer("server", "io_threads", 1, 256, c.io_threads);
    integer("server", "db_connections", 1, 10'000, c.db_connections);
    if (auto v = text("server", "sqlite_sync")) {
        // The setting is compared exactly, and any other word leaves the default in place and adds
        // an error.
        if (*v == "full" || *v == "normal") c.sqlite_full_sync = *v == "full";
        else errors.push_back("[server] sqlite_sync must be full or normal, not '" + *v + "'");
    }
    integer("http", "max_connections", 1, 1'000'000, c.http.max_connections);
    integer("http", "max_connections_per_address", 1, 1'000'000, c.http.max_connections_per_address);
    integer("http", "max_header_fields", 1, 10'000, c.http.max_header_fields);
    integer("http", "max_header_bytes", 256, 1 << 20, c.http.max_header_bytes);
    const auto seconds = [&](const char* key, std::chrono::milliseconds& out) {
        // Starts at -1 to tell "absent" from a written 0: when absent neither branch below runs
        // and `out` keeps its default. A negative setting also skips both, since `real` has
        // already reported it.
        double value = -1;
        real("http", key, value);
        // Rounded to whole milliseconds: "0.5" becomes 500 and "2.25" becomes 2250.
        if (value > 0 && value <= 3600) out = std::chrono::milliseconds(std::llround(value * 1000));
        else if (value == 0 || value > 3600) errors.push_back(std::string("[http] ") + key + " must be from 0.001 to 3600 seconds");
    };
    seconds("header_timeout", c.http.header_deadline);
    seconds("request_timeout", c.http.request_deadline);
    seconds("idle_timeout", c.http.idle_timeout);
    seconds("write_timeout", c.http.write_timeout);

    // Only serving and --check-config need a campaign and keys, so the other commands run without
    // them. The checks above apply to every command except help.
    const bool serving = load.command == ServerCommand::serve || load.command == ServerCommand::check_config;
    if (serving) {
        if (c.rules.level_ids.empty()) {
            errors.push_back("no campaign: give --pack DIR (a game pack with game.ini) or [campaign] level_ids");
        }
        read_keys(c, keys_env, load);
    }
    // The two empty() results are equal when neither name nor id is given and also when both are,
    // so exactly one is required.
    if ((load.command == ServerCommand::list_submissions || load.command == ServerCommand::delete_submissions) &&
        load.player_name.empty() == load.client_id.empty()) {
        errors.push_back("name whose submissions: --player NAME or --client-id ID");
    }
    return load;
}

}  // namespace skyrend::server
