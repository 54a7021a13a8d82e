/*
 * Carries out the operator's one-shot commands on a parsed configuration: results go to `out`,
 * errors to `err`, and each command returns 0 on success or 1 on failure. Each one hands its work
 * as a lambda to with_database, which gets a migrated ScoreDatabase from open_database, runs the
 * lambda and turns an SqlError into a printed message. The database object lives only for that
 * call, so nothing is shared between commands except what is stored in the database. The
 * configuration check first tries the listening address and the access log, and reaches the
 * database only when both work.
 */
#include "server/server_commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>

#include "server/http_server.h"
#include "server/score_database.h"

namespace skyrend::server {

namespace {

// The database of the configuration, migrated; nothing after printing the error. The
// operator's commands never create one: a mistyped SQLite path is an error, not a new file.
std::unique_ptr<ScoreDatabase> open_database(const ConfigLoad& load, std::ostream& err) {
    const ServerConfig& config = load.config;
    const auto url = parse_database_url(config.database);
    if (!url) {
        err << "skyrend-server: the database address is not sqlite:PATH or postgresql://...\n";
        return nullptr;
    }
    // The configuration check is exempt, so a setup whose SQLite file does not exist yet goes on
    // to migrate(). PostgreSQL has no local file to look for.
    if (load.command != ServerCommand::check_config && url->dialect == SqlDialect::sqlite) {
        // With an error_code the test does not throw on a filesystem error: an unreadable path
        // gives false, as a missing file or a directory does, and ends in the message below.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(url->target, ec)) {
            err << "skyrend-server: no database at " << url->target
                << " (the operator's commands never create one; check --database)\n";
            return nullptr;
        }
    }
    try {
        // The constructor opens no connection, so an unreachable database first shows in
        // migrate(); both therefore sit inside the try. Since every command comes through here,
        // even a listing brings an older schema up to date.
        auto db = std::make_unique<ScoreDatabase>(*url, 2);
        db->migrate();
        return db;
    } catch (const SqlError& error) {
        // A PostgreSQL URL can contain a password, so the address is printed only in its redacted
        // form.
        err << "skyrend-server: " << redact_database_url(config.database) << ": " << error.what() << "\n";
        return nullptr;
    }
}

// Runs `job` on the configuration's database; 1 after printing a database error.
template <typename Job>
int with_database(const ConfigLoad& load, std::ostream& err, Job job) {
    // `db` owns the database until this function returns, so a job must not keep the reference it
    // is given. Only SqlError is caught, and whatever the job printed before one stays printed.
    auto db = open_database(load, err);
    if (!db) return 1;
    try {
        return job(*db);
    } catch (const SqlError& error) {
        err << "skyrend-server: " << error.what() << "\n";
        return 1;
    }
}

// The campaign in force is the higher of the configured version and the one started in the
// database. Configured 3 and started 5 gives 5; with none started, 0 stands in and the result is
// 3.
std::int64_t current_campaign(ScoreDatabase& db, const ServerConfig& config) {
    return std::max(config.version.campaign_data_version, db.started_campaign_data_version().value_or(0));
}

}  // namespace

int check_config_command(const ConfigLoad& load, std::ostream& out, std::ostream& err) {
    // Everything serving opens, opened here: the listening address and the access log first.
    {
        // The probe is confined to this block, so it is destroyed before the later checks run.
        HttpServer probe(load.config.http, 1, {}, {});
        std::string error;
        if (!probe.bind(load.config.listen_host, load.config.listen_port, error)) {
            err << "skyrend-server: " << error << "\n";
            return 1;
        }
    }
    // These two values are not file names, so there is nothing to open for them.
    if (load.config.access_log != "off" && load.config.access_log != "-") {
        // Append mode creates a missing log but keeps the contents of an existing one; "w" would
        // empty it.
        std::FILE* log = std::fopen(load.config.access_log.c_str(), "a");
        if (log == nullptr) {
            err << "skyrend-server: cannot open the access log " << load.config.access_log << "\n";
            return 1;
        }
        std::fclose(log);
    }
    return with_database(load, err, [&](ScoreDatabase& db) {
        const ServerConfig& c = load.config;
        out << "listen: " << c.listen_host << ":" << c.listen_port << "\n"
            << "database: " << redact_database_url(c.database) << " (schema " << db.schema_version() << ", "
            << db.submission_count() << " submissions)\n"
            << "keys: " << c.keys.size() << "\n"
            << "campaign: " << c.rules.level_ids.size() << " locations";
        // The first id gets the opening bracket and later ones a comma: ids a and b print as "2
        // locations (a, b)".
        for (std::size_t i = 0; i < c.rules.level_ids.size(); ++i) out << (i ? ", " : " (") << c.rules.level_ids[i];
        out << ")\n"
            << "max score: " << c.rules.max_score << "\n"
            << "version policy: latest " << c.version.latest_version << ", minimum " << c.version.min_supported_version
            << ", campaign data " << current_campaign(db, c) << ", download "
            << (c.version.download_url.empty() ? "(none)" : c.version.download_url) << "\n"
            << "limits: " << c.client_limit.rate_per_second << "/s burst " << c.client_limit.burst
            << " per client, " << c.address_limit.rate_per_second << "/s burst " << c.address_limit.burst
            << " per address\n"
            << "allowed origin: " << (c.allowed_origin.empty() ? "(none)" : c.allowed_origin) << "\n"
            << "access log: " << c.access_log << "\n"
            << "configuration OK\n";
        return 0;
    });
}

int list_submissions_command(const ConfigLoad& load, std::ostream& out, std::ostream& err) {
    return with_database(load, err, [&](ScoreDatabase& db) {
        const auto rows = db.list_submissions({load.player_name, load.client_id});
        out << "id\tsubmission_id\tplayer\tlevel\tscore\tcampaign_total\tcampaign\tclient\taddress\treceived_at\tstate\n";
        for (const SubmissionSummary& s : rows) {
            // A hidden row is still stored and listed; "deleted" here means only that it no longer
            // counts on the leaderboard.
            out << s.id << '\t' << s.submission_id << '\t' << s.player_name << '\t' << s.level_id << '\t' << s.score
                << '\t' << s.campaign_total << '\t' << s.campaign_data_version << '\t' << s.client_id << '\t'
                << s.address << '\t' << s.received_at << '\t' << (s.hidden ? "deleted" : "shown") << '\n';
        }
        out << rows.size() << " submission(s)\n";
        return 0;
    });
}

int delete_submissions_command(const ConfigLoad& load, std::ostream& out, std::ostream& err) {
    return with_database(load, err, [&](ScoreDatabase& db) {
        // Only a deletion by name needs this check: a client id already picks out one client, and
        // --all-clients accepts them all.
        if (!load.player_name.empty() && !load.all_clients) {
            // A name is not a person: several devices may use it, and only one may be cheating.
            std::set<std::string> clients;
            // The set counts distinct client ids, not rows: five submissions from two clients give
            // 2 and are refused, while five from one client go through.
            for (const SubmissionSummary& s : db.list_submissions({load.player_name, ""})) clients.insert(s.client_id);
            if (clients.size() > 1) {
                err << "skyrend-server: " << clients.size() << " client ids submitted as \"" << load.player_name
                    << "\"; delete by --client-id ID (see list-submissions), or add --all-clients to delete them all\n";
                return 1;
            }
        }
        // The number covers only rows hidden by this call, so repeating the command reports 0
        // unless new submissions came in.
        out << "deleted " << db.hide_submissions({load.player_name, load.client_id})
            << " submission(s) from the leaderboard\n";
        return 0;
    });
}

int new_campaign_command(const ConfigLoad& load, std::ostream& out, std::ostream& err) {
    return with_database(load, err, [&](ScoreDatabase& db) {
        const std::int64_t current = current_campaign(db, load.config);
        // Without an explicit version the next one follows the campaign in force, not just the
        // configured one: configured 3 and started 5 gives 6.
        const std::int64_t next = load.new_version.value_or(current + 1);
        // An equal version is refused too, so the campaign number can only rise.
        if (next <= current) {
            err << "skyrend-server: campaign data version " << next << " is not newer than the current " << current
                << "\n";
            return 1;
        }
        // This comes after the version test and before any write, so a run without --yes names the
        // exact version it would start and changes nothing. It returns 1, because the command was
        // not carried out.
        if (!load.yes) {
            err << "skyrend-server: new-campaign would start campaign data version " << next << " (now " << current
                << ") for every server on this database: only its submissions count from then on. Every server's "
                   "pack must name it as [game] campaign_data_version. Run again with --yes to do it.\n";
            return 1;
        }
        db.start_campaign_data_version(next);
        out << "campaign data version " << next << " started (was " << current << ")\n";
        // The servers seen in the last ten minutes whose settings still name an older campaign.
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        // The new version is already stored at this point. The list is only advice: lagging
        // servers do not change the return value, but an SqlError here still gives 1 although the
        // campaign has started.
        for (const ServerSeen& server : db.servers_seen_since(now - 600)) {
            // A server already naming this version or a later one needs no change.
            if (server.campaign_data_version >= next) continue;
            out << "server " << server.server_id << " (seen " << (now - server.seen_at)
                << " s ago) still names campaign data version " << server.campaign_data_version
                << " in its settings: give its pack [game] campaign_data_version = " << next << " and restart it\n";
        }
        return 0;
    });
}

int ban_client_command(const ConfigLoad& load, std::ostream& out, std::ostream& err) {
    return with_database(load, err, [&](ScoreDatabase& db) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
        // The ban and the hiding are one database call; the count is of stored submissions it hid,
        // so 0 does not mean that the ban failed.
        const std::int64_t hidden = db.ban_client(load.client_id, now);
        out << "banned client " << load.client_id << "; " << hidden << " submission(s) hidden\n";
        return 0;
    });
}

int unban_client_command(const ConfigLoad& load, std::ostream& out, std::ostream& err) {
    return with_database(load, err, [&](ScoreDatabase& db) {
        // False means there was no ban to lift, which is reported as a failure so that a mistyped
        // id does not pass for success.
        if (!db.unban_client(load.client_id)) {
            err << "skyrend-server: client " << load.client_id << " is not banned\n";
            return 1;
        }
        out << "unbanned client " << load.client_id << " (its hidden submissions stay hidden)\n";
        return 0;
    });
}

}  // namespace skyrend::server
