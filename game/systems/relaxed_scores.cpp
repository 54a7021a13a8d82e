/*
 * Holds the bests in one process-wide set of ini records, filled from disk on first use and then
 * the source of each answer. A submission that beats the stored best changes the records first and
 * then queues their save, so reads that follow see the new best whatever the state of the disk.
 * One reset empties the records and queues the file's removal, while the other drops the memory
 * alone and lets the next read load again.
 */
#include "game/systems/relaxed_scores.h"

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/save_queue.h"
#include "engine/platform/platform.h"
#include "game/systems/campaign_state.h"

namespace skyrend {

namespace {

constexpr std::string_view LOCATIONS = "locations";
constexpr std::string_view LOCATION_PLAYERS = "location_players";
constexpr std::string_view LOCATION_DATES = "location_dates";

struct RelaxedData {
    engine::IniFile records;
    bool loaded = false;
};

RelaxedData& data() {
    static RelaxedData d;
    return d;
}

void ensure_loaded() {
    RelaxedData& d = data();
    if (d.loaded) return;
    // Set before the attempt, so a missing or unreadable file is tried once and the store then
    // works as empty.
    d.loaded = true;
    engine::IniLoadResult loaded = engine::load_ini_file(RelaxedScores::SAVE_PATH);
    if (loaded) {
        d.records = std::move(*loaded.file);
    } else if (loaded.status != engine::IniLoadStatus::missing) {
        engine::log_warning("Could not load relaxed scores from " + std::string(RelaxedScores::SAVE_PATH) + ".");
        engine::note_damaged_file(RelaxedScores::SAVE_PATH);  // kept aside before the next save replaces it
    }
}

const engine::IniValue* stored(std::string_view section, int location_id) {
    ensure_loaded();
    return data().records.find(section, CampaignState::get_location_id(location_id));
}

}  // namespace

std::int64_t RelaxedScores::get_location_high_score(int location_id) {
    const engine::IniValue* value = stored(LOCATIONS, location_id);
    return value ? engine::ini_to_int(*value, 0) : 0;
}

std::string RelaxedScores::get_location_high_score_player_name(int location_id) {
    const engine::IniValue* value = stored(LOCATION_PLAYERS, location_id);
    return value ? engine::ini_to_text(*value) : std::string();
}

std::int64_t RelaxedScores::get_total_score() {
    std::int64_t total = 0;
    for (int n = 1; n <= CampaignState::get_location_count(); ++n) {
        const std::int64_t best = get_location_high_score(n);
        // An overflow needs both operands of one sign, so the sign of `best` tells which end was
        // passed: INT64_MAX - 5 plus 10 returns INT64_MAX.
        if (__builtin_add_overflow(total, best, &total)) return best > 0 ? INT64_MAX : INT64_MIN;
    }
    return total;
}

bool RelaxedScores::submit_location_score(int location_id, std::int64_t location_score) {
    // This read also loads the file, so the records changed below already hold the other
    // locations. An equal score keeps the earlier holder, and with nothing stored the best is 0,
    // so 0 or less is not recorded.
    if (location_score <= get_location_high_score(location_id)) return false;
    engine::IniFile& records = data().records;
    const std::string id = CampaignState::get_location_id(location_id);
    records.set(LOCATIONS, id, location_score);
    records.set(LOCATION_PLAYERS, id, CampaignState::get_player_name());
    records.set(LOCATION_DATES, id, engine::format_date_time(engine::local_date_time()));
    engine::queue_ini_save(SAVE_PATH, records, "Could not save relaxed scores to " + std::string(SAVE_PATH) + ".");
    return true;
}

void RelaxedScores::reset_scores() {
    RelaxedData& d = data();
    d.records.clear();
    // Counts as loaded, or the next read could bring the old bests back from a file not yet
    // removed.
    d.loaded = true;
    if (engine::file_exists(SAVE_PATH))
        engine::queue_removal(SAVE_PATH, "Could not delete relaxed score save at " + std::string(SAVE_PATH) + ".");
}

void RelaxedScores::reset() { data() = RelaxedData{}; }

}  // namespace skyrend
