/*
 * Works out whether the running build can go on with the online service's current campaign. One
 * part builds the request address from the device's identity and campaign version, one turns the
 * HTTP answer into a policy, and one weighs that policy against the local versions to give an
 * outcome with its texts. Parsing and deciding should get the same context, because the parser
 * fills absent fields from it and the rules then compare against it. No request is sent here and
 * no state is kept between calls.
 */
#include "game/ui/version_check.h"

// Contents: helpers · versions and encoding · the device's versions · the request · the answer ·
// the rules

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/files/json_file.h"
#include "engine/render/text_fit.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/leaderboard_client.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::string_view VERSION_FILE = "version.php";

// The whole number at the start of a version part: its leading digits, saturated far above any
// real version; 0 for an empty part.
std::int64_t version_part(std::string_view part) {
    // Low enough that one more step cannot overflow: CAP * 10 + 9 still fits in 64 bits. Two parts
    // that both reach the cap compare as equal.
    constexpr std::int64_t CAP = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    std::int64_t value = 0;
    for (const char c : part) {
        // Whatever follows the first non-digit is ignored, so "3-beta" reads as 3 and "v2" as 0.
        if (c < '0' || c > '9') break;
        value = std::min(CAP, value * 10 + (c - '0'));
    }
    return value;
}

// The next part of `text` before a "." (or its end); `text` moves past that ".".
std::string_view take_part(std::string_view& text) {
    const std::size_t dot = text.find('.');
    // Without a dot, find returns npos and substr takes the whole rest. An already used up text
    // gives an empty part, so asking for more parts than there are is harmless.
    const std::string_view part = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return part;
}

// One more than the number of dots, so an empty text still counts as one part.
std::size_t part_count(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '.')) + 1; }

int clamp_to_int(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// A JSON number as a whole number (cut toward zero), or the default for anything else.
int json_int(const nlohmann::json& object, const char* key, int default_value) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return default_value;
    if (it->is_number_integer()) {
        // The library reports unsigned numbers as integers too, so they are told apart here. The
        // cap is applied while the value is still unsigned; converting first could turn a huge
        // number into a negative one.
        if (it->is_number_unsigned()) {
            return clamp_to_int(static_cast<std::int64_t>(
                std::min<std::uint64_t>(it->get<std::uint64_t>(), std::numeric_limits<int>::max())));
        }
        return clamp_to_int(it->get<std::int64_t>());
    }
    const double real = it->get<double>();
    // NaN is the one value unequal to itself. It would pass through the clamp unchanged, and
    // converting it to int is undefined.
    if (!(real == real)) return default_value;  // NaN
    // Clamping comes before the cast because a double outside the int range has no defined
    // conversion. The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int>(std::clamp(real, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

std::string json_text(const nlohmann::json& object, const char* key, const std::string& default_value) {
    const auto it = object.find(key);
    // A field of the wrong type counts as absent, but an empty string is a value and is returned
    // as it is.
    if (it == object.end() || !it->is_string()) return default_value;
    return it->get<std::string>();
}

// The most of a version from the service that a message shows: the overlay's line holds about
// this many characters; a longer one is cut, with "..." after it.
constexpr std::size_t MAX_SHOWN_VERSION_BYTES = 24;
// A download address longer than this is no address the game opens (browsers stop near it).
constexpr std::size_t MAX_DOWNLOAD_URL_BYTES = 2048;

std::string shown_version(const std::string& version) {
    const std::string_view cut = engine::cut_to_bytes(version, MAX_SHOWN_VERSION_BYTES);
    // Equal lengths mean nothing was cut. Otherwise the ellipsis is added on top of the byte
    // limit.
    return cut.size() == version.size() ? version : std::string(cut) + std::string(engine::ELLIPSIS);
}

// The overlays' messages, their values filled in the order the texts name them; the versions
// from the service are cut to what a line shows.
std::string message_build_too_old(const std::string& running, const std::string& minimum_version) {
    const std::string minimum = shown_version(minimum_version);
    return "YOU ARE RUNNING VERSION " + running + ".\nVERSION " + minimum +
           " OR NEWER IS REQUIRED.\nDOWNLOAD THE LATEST BUILD TO CONTINUE.";
}
std::string message_campaign_too_new(int build, int service, const std::string& latest_version) {
    const std::string latest = shown_version(latest_version);
    return "THIS BUILD USES CAMPAIGN DATA " + std::to_string(build) + ".\nTHE CURRENT CAMPAIGN REQUIRES VERSION " +
           std::to_string(service) + ".\nDOWNLOAD VERSION " + latest + " TO CONTINUE.";
}
std::string message_campaign_changed(int device, int service) {
    // The first number is the campaign version the policy gives for this client, not the one built
    // into the game.
    return "CAMPAIGN DATA CHANGED FROM " + std::to_string(device) + " TO " + std::to_string(service) +
           ".\nYOUR LOCAL PROGRESS AND SCORES MUST BE RESET TO CONTINUE.";
}
std::string message_update_available(const std::string& latest_version, const std::string& running) {
    const std::string latest = shown_version(latest_version);
    return "VERSION " + latest + " IS AVAILABLE.\nYOU CAN CONTINUE PLAYING VERSION " + running +
           " OR DOWNLOAD THE LATEST BUILD.";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// versions and encoding
// ---------------------------------------------------------------------------------------------

int _compare_versions(std::string_view left, std::string_view right) {
    // Counted before the loop, since take_part shortens both views as it goes. The longer version
    // sets the count and missing parts read as 0: "1.2" against "1.2.0" takes three rounds and
    // ends equal.
    const std::size_t positions = std::max(part_count(left), part_count(right));
    for (std::size_t i = 0; i < positions; ++i) {
        const std::int64_t a = version_part(take_part(left));
        const std::int64_t b = version_part(take_part(right));
        // The leftmost difference decides, and parts compare as numbers: "1.10" against "1.9"
        // gives 1, because 10 is greater than 9.
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

std::string percent_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes above 127 are negative and would index outside HEX; the
        // unsigned copy keeps both half-byte indexes within 0 to 15.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // High half first, then low: a space (0x20) becomes "%20". Text in UTF-8 is encoded
            // byte by byte, so a two-byte character gives two escapes.
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0f];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// the device's versions
// ---------------------------------------------------------------------------------------------

std::string running_game_version() { return GameConfig::text_value("game", "game_version", "0.0.0"); }

int _client_campaign_data_version_for_policy() {
    // The first positive value wins: the version held by the leaderboard client, then the saved
    // one, then the build's own. Zero stands for "none", so a version of 0 or below is passed
    // over.
    if (const int agreed = LeaderboardClient::get_client_campaign_data_version(0); agreed > 0) return agreed;
    if (const int saved = CampaignState::get_saved_campaign_data_version(0); saved > 0) return saved;
    return CampaignState::get_campaign_data_version();
}

// ---------------------------------------------------------------------------------------------
// the request
// ---------------------------------------------------------------------------------------------

std::string _version_policy_url() {
    const std::string endpoint = LeaderboardClient::endpoint_url(VERSION_FILE);
    // An empty result means there is no address to ask; callers have to test for it before
    // sending.
    if (endpoint.empty()) return {};
    // Only the address decides: the check runs with the leaderboard switched off too, and needs no key.
    return endpoint + "?client_id=" + percent_encode(LeaderboardClient::get_client_id()) +
           "&client_campaign_data_version=" + std::to_string(_client_campaign_data_version_for_policy()) +
           "&device_platform=" + percent_encode(LeaderboardClient::get_device_platform());
}

// ---------------------------------------------------------------------------------------------
// the answer
// ---------------------------------------------------------------------------------------------

VersionPolicyContext current_version_policy_context() {
    // Read afresh on each call, so a context taken before the campaign version changes does not
    // follow that change.
    return {.running_version = running_game_version(),
            .build_version = CampaignState::get_campaign_data_version(),
            .device_version = _client_campaign_data_version_for_policy()};
}

std::optional<VersionPolicy> parse_version_policy(engine::HttpResultKind kind, int status, const std::string& body,
                                                  const VersionPolicyContext& context) {
    // No policy at all is returned for a failed transfer or a status outside 200 to 299, which
    // keeps "no answer" apart from an answer whose fields are absent.
    if (kind != engine::HttpResultKind::success || status < 200 || status > 299) return std::nullopt;
    const auto parsed = engine::parse_json(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto ok = parsed->find("ok");
    // Only a boolean true passes; 1 or "true" is rejected like a missing field.
    if (ok == parsed->end() || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
    const std::string download_url = json_text(*parsed, "download_url", "");
    // Absent versions fall back to the local ones. Both game versions then equal the running one,
    // so neither comparison finds it older. An absent campaign version becomes the build's, which
    // cannot be too new for the build but can still exceed the client's.
    return VersionPolicy{
        .latest_version = json_text(*parsed, "latest_version", context.running_version),
        .min_supported_version = json_text(*parsed, "min_supported_version", context.running_version),
        .download_url = download_url.size() > MAX_DOWNLOAD_URL_BYTES ? std::string() : download_url,
        .campaign_data_version = json_int(*parsed, "campaign_data_version", context.build_version),
        .client_campaign_data_version = json_int(*parsed, "client_campaign_data_version", context.device_version),
    };
}

// ---------------------------------------------------------------------------------------------
// the rules
// ---------------------------------------------------------------------------------------------

bool is_blocking(VersionOutcome outcome) {
    // These outcomes stop play; update_available and up_to_date let it go on. A new outcome counts
    // as non-blocking until it is added here.
    return outcome == VersionOutcome::build_too_old || outcome == VersionOutcome::campaign_too_new ||
           outcome == VersionOutcome::campaign_changed;
}

VersionDecision decide_version_policy(const VersionPolicy& policy, const VersionPolicyContext& context) {
    VersionDecision decision;
    // Set before the rules run, so the address and service version accompany every outcome,
    // up_to_date included.
    decision.download_url = policy.download_url;
    decision.service_version = policy.campaign_data_version;
    const int service = policy.campaign_data_version;
    // The first matching rule wins, so the order matters: replacing the build comes before
    // resetting progress, and the optional update is tried only when nothing blocks.
    if (_compare_versions(context.running_version, policy.min_supported_version) < 0) {
        decision.outcome = VersionOutcome::build_too_old;
        decision.title = "UPDATE REQUIRED";
        decision.message = message_build_too_old(context.running_version, policy.min_supported_version);
    } else if (service > context.build_version) {
        decision.outcome = VersionOutcome::campaign_too_new;
        decision.title = "UPDATE REQUIRED";
        decision.message = message_campaign_too_new(context.build_version, service, policy.latest_version);
    } else if (service > policy.client_campaign_data_version) {
        // Reached only when the build's data is at least as new as the service's, so no download
        // is needed. With build 3, service 3 and client 2, the local data is what lags behind.
        decision.outcome = VersionOutcome::campaign_changed;
        decision.title = "NEW CAMPAIGN REQUIRED";
        decision.message = message_campaign_changed(policy.client_campaign_data_version, service);
    } else if (_compare_versions(context.running_version, policy.latest_version) < 0) {
        decision.outcome = VersionOutcome::update_available;
        decision.title = "UPDATE AVAILABLE";
        decision.message = message_update_available(policy.latest_version, context.running_version);
    } else {
        // A running version newer than the latest one also ends here. Title and message are left
        // unset.
        decision.outcome = VersionOutcome::up_to_date;
    }
    return decision;
}

}  // namespace skyrend
