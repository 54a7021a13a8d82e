#pragma once
// The version policy: which builds and which campaign data the leaderboard service accepts.
// Each time the main menu opens it asks the service (GET <base>/version.php?...) and, from the
// answer, either carries on, announces a newer build, or blocks the game until the player
// downloads a new build or resets the local campaign. Without an answer nothing happens.
//
//   const std::string url = _version_policy_url();             // "" when no check is made
//   ... GET it, then on the answer:
//   if (auto policy = parse_version_policy(kind, status, body, context)) {
//       const VersionDecision decision = decide_version_policy(*policy, context);
//       ... show decision.title / decision.message ...
//   }
//
// This file holds the parts that need no screen (addresses, parsing, the rules and their
// texts); the main menu owns the request and the overlays (main_menu.h).
//
// Contents: versions and encoding · the device's versions · the request · the answer · the rules
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/http_client.h"

namespace skyrend {

// --- versions and encoding -----------------------------------------------------------------

/// Compares dotted version numbers part by part ("0.2" equals "0.2.0", "1.10.0" is newer than
/// "1.9.9"); a missing or empty part is 0. -1 when `left` is older, 1 when newer, 0 when equal.
int _compare_versions(std::string_view left, std::string_view right);

/// RFC 3986 percent-encoding: ASCII letters, digits and "-_.~" stay, every other byte of the
/// UTF-8 text becomes "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// --- the device's versions -----------------------------------------------------------------

/// The running build's version, `[game] game_version` (default "0.0.0").
std::string running_game_version();

/// The campaign data this device last agreed to, the first of these above 0: the version in
/// save://client_id.cfg, the campaign save's version, the build's `[game] campaign_data_version`.
int _client_campaign_data_version_for_policy();

// --- the request ---------------------------------------------------------------------------

/// Whole-request limit of the check, seconds.
inline constexpr double VERSION_POLICY_TIMEOUT_SECONDS = 8.0;

/// The check's address: the leaderboard's base address, "/version.php?" and the client id, the
/// device's campaign data version and the platform name as query parameters. "" (no check) when
/// `[leaderboard] api_base_url` is empty, so a game without a service makes no request; the
/// check runs whatever `[leaderboard] enabled` says. Reading the client id makes and saves one when the device has none.
std::string _version_policy_url();

// --- the answer ----------------------------------------------------------------------------

/// What the rules compare against: this build and this device.
struct VersionPolicyContext {
    std::string running_version = "0.0.0";  ///< `[game] game_version`
    int build_version = 1;                  ///< the campaign data this build carries
    int device_version = 1;                 ///< the campaign data this device agreed to (as sent)
};

/// The context of this build and device, read now.
VersionPolicyContext current_version_policy_context();

/// The service's answer with every missing field filled from the context.
struct VersionPolicy {
    std::string latest_version;           ///< newest build
    std::string min_supported_version;    ///< oldest build allowed to play
    std::string download_url;             ///< the download page; "" when none
    int campaign_data_version = 1;        ///< the campaign the service runs
    int client_campaign_data_version = 1; ///< the device's version as the service sees it
};

/// The answer of a finished check: a transfer that succeeded with status 200 to 299 and a JSON
/// object whose `ok` is true. Anything else (failure, time-out, other status, no JSON object,
/// `ok` missing or not true) is nothing. Fields of the wrong JSON type count as missing.
[[nodiscard]] std::optional<VersionPolicy> parse_version_policy(engine::HttpResultKind kind, int status,
                                                                const std::string& body,
                                                                const VersionPolicyContext& context);

// --- the rules -----------------------------------------------------------------------------

/// What the menu does with an answer; the first rule that matches wins.
enum class VersionOutcome {
    build_too_old,        ///< 1: older than min_supported_version — block, "DOWNLOAD"
    campaign_too_new,     ///< 2: the service's campaign is newer than this build's — block, "DOWNLOAD"
    campaign_changed,     ///< 3: the service's campaign is newer than the device's — block, "RESET"
    up_to_date,           ///< 4: record the service's version; nothing shown
    update_available,     ///< 4: record the service's version; the notice of a newer build
};

/// An outcome with the texts of its overlay (empty for up_to_date).
struct VersionDecision {
    VersionOutcome outcome = VersionOutcome::up_to_date;
    std::string title;
    std::string message;
    std::string download_url;
    /// The campaign data version to store as the device's (rule 4) or to record after a reset
    /// (rule 3): the service's version.
    int service_version = 1;
};

/// True for the outcomes that block the game.
bool is_blocking(VersionOutcome outcome);

/// Applies the rules to an answer.
VersionDecision decide_version_policy(const VersionPolicy& policy, const VersionPolicyContext& context);

}  // namespace skyrend
