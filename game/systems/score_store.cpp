/*
 * Keeps the normal scores in one process-wide set of ini records, loaded from disk by the first
 * public call that needs them. Reads look up a location's id in the section for the wanted fact,
 * and totals are summed afresh from those reads. A submission that beats the location's best
 * rewrites its score, holder, date and statistics, then compares the new campaign total with the
 * stored best total, and ends with one queued save. Statistics are kept twice, as JSON text and as
 * per-statistic numbers, and the numbers serve when the JSON cannot be used. Both resets carry on
 * into the RELAXED store.
 */
#include "game/systems/score_store.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/json_file.h"
#include "engine/files/save_queue.h"
#include "engine/platform/platform.h"
#include "game/systems/campaign_state.h"
#include "game/systems/relaxed_scores.h"

namespace skyrend {

namespace {

constexpr std::string_view LOCATIONS = "locations";
constexpr std::string_view LOCATION_PLAYERS = "location_players";
constexpr std::string_view LOCATION_DATES = "location_dates";
constexpr std::string_view LOCATION_STATS_JSON = "location_stats_json";
constexpr std::string_view LOCATION_STAT_PREFIX = "location_stat_";
constexpr std::string_view TOTAL_BEST = "total_best";

struct ScoreData {
    engine::IniFile records;
    bool loaded = false;
};

ScoreData& data() {
    static ScoreData d;
    return d;
}

// Sums stay at the ends of the range instead of wrapping round.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // On overflow `sum` holds the wrapped value and is dropped. Both operands then have the same
    // sign, so the sign of `b` picks the end: the maximum plus 1 stays at the maximum.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Does not load the file itself, so callers run `_ensure_loaded()` first; otherwise a stored
// record would read as 0.
std::int64_t stored_number(std::string_view section, std::string_view key) {
    const engine::IniValue* value = data().records.find(section, key);
    return value ? engine::ini_to_int(*value, 0) : 0;
}

std::string stored_text(std::string_view section, std::string_view key) {
    const engine::IniValue* value = data().records.find(section, key);
    return value ? engine::ini_to_text(*value) : std::string();
}

// One section per statistic, keyed inside by location id: "shots_hit" gives
// "location_stat_shots_hit".
std::string stat_section(std::string_view name) {
    std::string section(LOCATION_STAT_PREFIX);
    section += name;
    return section;
}

}  // namespace

void ScoreStore::_ensure_loaded() {
    ScoreData& d = data();
    if (d.loaded) return;
    // Set before loading, so a failed load is not repeated, with its warning, on each read.
    d.loaded = true;
    engine::IniLoadResult loaded = engine::load_ini_file(SAVE_PATH);
    if (loaded) d.records = std::move(*loaded.file);
    else if (loaded.status != engine::IniLoadStatus::missing) {
        engine::log_warning("Could not load scores from " + std::string(SAVE_PATH) + ".");
        engine::note_damaged_file(SAVE_PATH);  // kept aside before the next save replaces it
    }
}

// Turns a JSON value into a 64-bit whole number without wrapping; strings, null, arrays and
// objects count as 0.
std::int64_t ScoreStore::whole_number(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Has to come before the integer test, which is also true for unsigned values; there, a number
    // above the signed maximum would turn negative.
    if (value.is_number_unsigned()) {
        const auto unsigned_value = value.get<std::uint64_t>();
        constexpr auto MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(unsigned_value > MAX ? MAX : unsigned_value);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // The signed maximum, 2^63 - 1, has no exact double, so the bound is 2^63 itself and the
        // test is >=. Converting a double outside the range is undefined, hence the checks for NaN
        // and both ends before the cast, which drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        constexpr double LIMIT = 9223372036854775808.0;  // 2^63
        if (std::isnan(real)) return 0;
        if (real >= LIMIT) return std::numeric_limits<std::int64_t>::max();
        if (real <= -LIMIT) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(real);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

std::int64_t ScoreStore::get_location_high_score(int location_id) {
    _ensure_loaded();
    return stored_number(LOCATIONS, CampaignState::get_location_id(location_id));
}

std::string ScoreStore::get_location_high_score_player_name(int location_id) {
    _ensure_loaded();
    return stored_text(LOCATION_PLAYERS, CampaignState::get_location_id(location_id));
}

std::string ScoreStore::get_location_high_score_date(int location_id) {
    _ensure_loaded();
    return stored_text(LOCATION_DATES, CampaignState::get_location_id(location_id));
}

std::int64_t ScoreStore::get_total_score() {
    _ensure_loaded();
    std::int64_t total = 0;
    const int count = CampaignState::get_location_count();
    for (int n = 1; n <= count; ++n) total = saturating_add(total, get_location_high_score(n));
    return total;
}

// Reads the stored record rather than a sum; it changes when a submission lifts the current total
// above it.
std::int64_t ScoreStore::get_total_best_score() {
    _ensure_loaded();
    return stored_number(TOTAL_BEST, "score");
}

std::string ScoreStore::get_total_best_player_name() {
    _ensure_loaded();
    return stored_text(TOTAL_BEST, "player_name");
}

std::string ScoreStore::get_total_best_date() {
    _ensure_loaded();
    return stored_text(TOTAL_BEST, "date");
}

nlohmann::json ScoreStore::get_location_best_stats(int location_id) {
    _ensure_loaded();
    const std::string id = CampaignState::get_location_id(location_id);
    const engine::IniValue* json_text = data().records.find(LOCATION_STATS_JSON, id);
    if (json_text != nullptr) {
        // The JSON is used only if it is non-empty text that parses to an object; in any other
        // case the numbers below answer instead.
        if (const auto* text = std::get_if<std::string>(json_text); text && !text->empty()) {
            if (auto parsed = engine::parse_json(*text); parsed && parsed->is_object()) return std::move(*parsed);
        }
    }
    // Records from before the JSON section: rebuilt from the per-statistic sections.
    const auto stat = [&](std::string_view name) { return stored_number(stat_section(name), id); };
    const std::int64_t shots_hit = stat("shots_hit");
    const std::int64_t shots_fired = stat("shots_fired");
    std::int64_t shots_missed = 0;
    // Misses are derived here, so 50 fired and 30 hit give 20. Extreme stored numbers could
    // overflow the subtraction, and the wrapped result is then replaced by 0.
    if (__builtin_sub_overflow(shots_fired, shots_hit, &shots_missed)) shots_missed = 0;
    return {
        {"shots_hit", shots_hit},
        {"shots_fired", shots_fired},
        {"shots_missed", shots_missed},
        {"aircraft_destroyed", stat("aircraft_destroyed")},
        {"aircraft_total", stat("aircraft_total")},
        {"troopers_destroyed", stat("troopers_destroyed")},
        {"troopers_total", stat("troopers_total")},
        {"score_breakdown", nlohmann::json::object()},
        {"enemy_spawn_counts", nlohmann::json::object()},
    };
}

// Adds the numbers of `source` into `target` at matching paths, going down through nested objects:
// {"a":{"x":2}} plus {"a":{"x":3,"y":1}} becomes {"a":{"x":5,"y":1}}. A source that is not an
// object changes nothing, while a target that is not one is replaced by an empty object first.
void ScoreStore::add_leaf_by_leaf(nlohmann::json& target, const nlohmann::json& source) {
    if (!source.is_object()) return;
    if (!target.is_object()) target = nlohmann::json::object();
    for (const auto& [key, value] : source.items()) {
        if (value.is_object()) {
            nlohmann::json& slot = target[key];
            if (!slot.is_object()) slot = nlohmann::json::object();
            add_leaf_by_leaf(slot, value);
        } else {
            // A key not there yet starts from 0, and so does one holding something that is not a
            // number, since `whole_number` gives 0 for it.
            const std::int64_t before = target.contains(key) ? whole_number(target[key]) : 0;
            target[key] = saturating_add(before, whole_number(value));
        }
    }
}

nlohmann::json ScoreStore::get_campaign_best_stats() {
    // These keys decide what is summed; other top-level statistics of a location are left out. The
    // starting value also picks the method below: a 0 is added to as a number, an empty object is
    // merged leaf by leaf with whatever keys the locations bring.
    nlohmann::json best = {
        {"shots_hit", 0},          {"shots_fired", 0},        {"shots_missed", 0},
        {"aircraft_destroyed", 0}, {"aircraft_total", 0},     {"paratroopers_spawned", 0},
        {"troopers_destroyed", 0}, {"troopers_landed", 0},    {"troopers_total", 0},
        {"score_breakdown", nlohmann::json::object()},        {"enemy_spawn_counts", nlohmann::json::object()},
    };
    const int count = CampaignState::get_location_count();
    for (int n = 1; n <= count; ++n) {
        const nlohmann::json stats = get_location_best_stats(n);
        for (auto& [key, total] : best.items()) {
            const auto found = stats.find(key);
            if (total.is_object()) {
                if (found != stats.end()) add_leaf_by_leaf(total, *found);
            } else {
                // A statistic the location lacks adds 0. Rebuilt records, for example, carry no
                // "troopers_landed".
                total = saturating_add(whole_number(total), found != stats.end() ? whole_number(*found) : 0);
            }
        }
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

bool ScoreStore::submit_location_score(int location_id, std::int64_t location_score, const nlohmann::json& stats) {
    _ensure_loaded();
    // Only a higher score goes on, so a tie keeps the earlier holder, date and statistics. With no
    // record the best reads as 0, and a score of 0 or less is refused.
    if (location_score <= get_location_high_score(location_id)) return false;

    engine::IniFile& records = data().records;
    const std::string id = CampaignState::get_location_id(location_id);
    const std::string player = CampaignState::get_player_name();
    // Taken once, so a location best and a total best set by the same battle carry the same date.
    const std::string timestamp = engine::format_date_time(engine::local_date_time());
    records.set(LOCATIONS, id, location_score);
    records.set(LOCATION_PLAYERS, id, player);
    records.set(LOCATION_DATES, id, timestamp);

    records.set(LOCATION_STATS_JSON, id, engine::to_json_text(stats));
    if (stats.is_object()) {
        for (const auto& [name, value] : stats.items()) {
            // Nested objects and text have no single number to store and stay in the JSON alone.
            if (!value.is_number() && !value.is_boolean()) continue;
            const std::string section = stat_section(name);
            // A name that cannot head a section (a line break in it) lives in the JSON only.
            if (!engine::is_writable_ini_section(section)) continue;
            records.set(section, id, whole_number(value));
        }
    }
    // Writes each listed statistic even when `stats` lacks it, as 0, so a number from the beaten
    // record does not stay beside the new score.
    for (const std::string_view name : LOCATION_STAT_SCALAR_KEYS) {
        const auto found = stats.is_object() ? stats.find(std::string(name)) : stats.end();
        records.set(stat_section(name), id, found != stats.end() ? whole_number(*found) : std::int64_t{0});
    }

    // Has to follow the writes above, because the sum reads the location's new best back from the
    // same records. With bests of 300 and 200 and a best total of 500, raising the second to 250
    // gives 550, which becomes the new best total.
    const std::int64_t total = get_total_score();
    if (total > get_total_best_score()) {
        records.set(TOTAL_BEST, "score", total);
        records.set(TOTAL_BEST, "player_name", player);
        records.set(TOTAL_BEST, "date", timestamp);
    }

    engine::queue_ini_save(SAVE_PATH, records, "Could not save scores to " + std::string(SAVE_PATH) + ".");
    return true;
}

void ScoreStore::reset_scores() {
    ScoreData& d = data();
    d.records.clear();
    // The emptied records now stand as the loaded state; without this the next read could load the
    // old scores again before the queued removal is done.
    d.loaded = true;
    if (engine::file_exists(SAVE_PATH))
        engine::queue_removal(SAVE_PATH, "Could not delete score save at " + std::string(SAVE_PATH) + ".");
    RelaxedScores::reset_scores();  // a new campaign starts without RELAXED bests too
}

void ScoreStore::reset() {
    // Fresh data has `loaded` false, so the next read goes back to the file, which is left
    // untouched here.
    data() = ScoreData{};
    RelaxedScores::reset();
}

}  // namespace skyrend
