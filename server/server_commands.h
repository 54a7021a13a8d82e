#pragma once
// The operator's commands of skyrend-server besides serving: --check-config, list-submissions,
// delete-submissions and new-campaign. Each prints to `out`/`err` and returns the exit code.
#include <iosfwd>

#include "server/server_config.h"

namespace skyrend::server {

/// Reads every setting, the keys, the pack and the database (creating or migrating its schema);
/// prints what the service would run with (never a key) and returns 0, or 1 after an error.
int check_config_command(const ConfigLoad& load, std::ostream& out, std::ostream& err);
/// Lists or hides the submissions of one player (by name or client id).
int list_submissions_command(const ConfigLoad& load, std::ostream& out, std::ostream& err);
int delete_submissions_command(const ConfigLoad& load, std::ostream& out, std::ostream& err);
/// Starts a new campaign data version for every server on the database: the given one, or the
/// current one + 1. Must be newer than the current one.
int ban_client_command(const ConfigLoad& load, std::ostream& out, std::ostream& err);
int unban_client_command(const ConfigLoad& load, std::ostream& out, std::ostream& err);
int new_campaign_command(const ConfigLoad& load, std::ostream& out, std::ostream& err);

}  // namespace skyrend::server
