/*
 * Keeps campaign progress in one in-memory INI document and queues it for saving after changes.
 * load_game fills that document once and falls back to new_game when the save is missing,
 * unreadable or of another data version. Progress queries call load_game themselves, so callers
 * need no set-up, but has_seen, mark_seen and is_due give up early rather than create a campaign.
 * Locations are numbered from 1 in the code and stored under their configured ids, so the ids tie
 * a save to game.ini.
 */
#include "game/systems/campaign_state.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/save_queue.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"

namespace skyrend {

namespace {

// More locations than any campaign map holds; guards the per-location loops against a
// mistyped count in game.ini (a count of a billion would otherwise never finish saving).
constexpr std::int64_t MAX_LOCATION_COUNT = 1000;

constexpr std::string_view PROFILE = "profile";
constexpr std::string_view UNLOCKED = "unlocked";
constexpr std::string_view FREED = "freed";
constexpr std::string_view SEEN = "seen";
constexpr std::string_view PLAYER_NAME_KEY = "player_name";
constexpr std::string_view DATA_VERSION_KEY = "campaign_data_version";

// The name and the document count only once `loaded` is true. The two `recently_` fields are never
// written to the save, so they last no longer than the process; 0 in recently_freed means none.
struct CampaignData {
    engine::IniFile save;
    bool loaded = false;
    std::string player_name;
    std::vector<int> recently_unlocked;
    int recently_freed = 0;
};

// A function-local static is built on first use, so it is ready even for a caller that runs while
// globals are still being initialised.
CampaignData& data() {
    static CampaignData d;
    return d;
}

// Without the cast, bytes of non-ASCII UTF-8 characters such as 0xC3 would be negative where char
// is signed, and would be trimmed as blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The result points into the caller's text, which must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Clamps while still 64 bits wide, so 5000000000 becomes `high` instead of wrapping when narrowed.
int clamp_to_int(std::int64_t value, std::int64_t low, std::int64_t high) {
    return static_cast<int>(std::clamp(value, low, high));
}

std::string location_section(int location_id) { return "location_" + std::to_string(location_id); }

// A whole number written as an optional sign and digits; 0 for anything else.
std::int64_t whole_number_or_zero(std::string_view text) {
    // std::from_chars accepts a minus sign but not a plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12a" gives 0, and so does a value too large for 64
    // bits.
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Configuration
// ---------------------------------------------------------------------------------------------

int CampaignState::get_location_count() {
    return clamp_to_int(GameConfig::int_value("campaign", "location_count", 10), 1, MAX_LOCATION_COUNT);
}

int CampaignState::get_initial_unlocked_count() {
    // At least one location starts open, and no more than exist: 5 configured with 3 locations
    // gives 3.
    return clamp_to_int(GameConfig::int_value("campaign", "initial_unlocked_count", 2), 1, get_location_count());
}

int CampaignState::get_campaign_data_version() {
    return clamp_to_int(GameConfig::int_value("game", "campaign_data_version", 1), 1, INT32_MAX);
}

std::string CampaignState::get_location_name(int location_id) {
    return GameConfig::text_value(location_section(location_id), "name", "Location " + std::to_string(location_id));
}

std::string CampaignState::get_location_popup_name(int location_id) {
    return GameConfig::text_value(location_section(location_id), "popup_name", get_location_name(location_id));
}

std::string CampaignState::get_location_id(int location_id) {
    // Out-of-range numbers take the nearest location's id, so 0 is treated as location 1 in
    // lookups that go through here.
    const int n = std::clamp(location_id, 1, get_location_count());
    const std::string fallback = "location_" + std::to_string(n);
    const std::string configured = GameConfig::text_value(location_section(n), "id", fallback);
    const std::string_view id = trim(configured);
    // A blank configured id would give several locations the same key, so it falls back to the
    // numbered one.
    return id.empty() ? fallback : std::string(id);
}

std::vector<int> CampaignState::get_location_unlocks(int location_id) {
    const std::string list = GameConfig::text_value(location_section(location_id), "unlocks", "");
    std::vector<int> unlocks;
    const int count = get_location_count();
    std::string_view rest = list;
    while (!trim(rest).empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view entry = rest.substr(0, comma);
        // The last entry has no comma and must empty `rest` explicitly: npos + 1 wraps to 0, which
        // would read the same entry forever.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (entry.empty()) continue;
        const std::int64_t number = whole_number_or_zero(trim(entry));
        // Bad entries are dropped one by one: with 10 locations, "3, 99, x" yields only 3, since
        // 99 is out of range and x parses as 0. Order and duplicates are kept.
        if (number >= 1 && number <= count) unlocks.push_back(static_cast<int>(number));
    }
    return unlocks;
}

std::string CampaignState::sanitize_player_name(std::string_view name) {
    const std::string_view trimmed = trim(name);
    if (trimmed.empty()) return "PLAYER";
    // Count characters, not bytes: a UTF-8 continuation byte (10xxxxxx) starts none.
    int characters = 0;
    std::size_t end = 0;
    for (; end < trimmed.size(); ++end) {
        const bool starts_character = (static_cast<unsigned char>(trimmed[end]) & 0xC0) != 0x80;
        // Stops at the first byte of the character past the limit, so a multi-byte character is
        // never cut in half. Were the limit 3, "ABCD" would stop at D with `end` at 3.
        if (starts_character && characters++ == MAX_PLAYER_NAME_LENGTH) break;
    }
    return std::string(trimmed.substr(0, end));
}

// ---------------------------------------------------------------------------------------------
// The save
// ---------------------------------------------------------------------------------------------

void CampaignState::_save() {
    engine::queue_ini_save(SAVE_PATH, data().save, "Could not save campaign state to " + std::string(SAVE_PATH) + ".");
}

// Replaces the whole document, so seen and due marks go along with the progress.
void CampaignState::new_game(std::string_view new_player_name) {
    CampaignData& d = data();
    d.save.clear();
    d.player_name = sanitize_player_name(new_player_name);
    const int version = get_campaign_data_version();
    d.save.set(PROFILE, PLAYER_NAME_KEY, d.player_name);
    d.save.set(PROFILE, DATA_VERSION_KEY, std::int64_t{version});
    const int count = get_location_count();
    const int initial = get_initial_unlocked_count();
    for (int n = 1; n <= count; ++n) {
        const std::string id = get_location_id(n);
        // With an initial count of 2, locations 1 and 2 start unlocked and the rest locked.
        d.save.set(UNLOCKED, id, n <= initial);
        d.save.set(FREED, id, false);
    }
    selected_location = 1;
    // Set before the hook runs, so that a hook asking for progress sees this campaign instead of
    // making load_game load or create one again.
    d.loaded = true;
    if (on_new_game_data_version) on_new_game_data_version(version);
    _save();
}

void CampaignState::load_game() {
    CampaignData& d = data();
    if (d.loaded) return;
    engine::IniLoadResult loaded = engine::load_ini_file(SAVE_PATH);
    // No file is the normal first start, so unlike a damaged one it brings no warning.
    if (loaded.status == engine::IniLoadStatus::missing) {
        new_game("");
        return;
    }
    if (!loaded) {
        engine::log_warning("Could not load campaign state from " + std::string(SAVE_PATH) + "; starting a new game.");
        engine::note_damaged_file(SAVE_PATH);  // kept aside before the new game replaces it
        new_game("");
        return;
    }
    d.save = std::move(*loaded.file);
    d.loaded = true;
    const engine::IniValue* stored_name = d.save.find(PROFILE, PLAYER_NAME_KEY);
    d.player_name = sanitize_player_name(stored_name ? engine::ini_to_text(*stored_name) : "");

    const int current = get_campaign_data_version();
    const engine::IniValue* stored_version = d.save.find(PROFILE, DATA_VERSION_KEY);
    // A save without a version, or with one that is no number, counts as current, so it is kept
    // rather than wiped.
    const std::int64_t saved = stored_version ? engine::ini_to_int(*stored_version, current) : current;
    // Any difference restarts the campaign, whether the saved number is lower or higher. Scores
    // are reset too, and only the player name is carried over.
    if (saved != current) {
        engine::log_warning("Campaign data version changed from " + std::to_string(saved) + " to " +
                            std::to_string(current) + "; starting a new campaign save.");
        ScoreStore::reset_scores();
        new_game(d.player_name);
        return;
    }

    bool added = false;
    // Fills gaps without touching stored values, so a save follows a growing campaign: if
    // location_count goes from 10 to 12, locations 11 and 12 are added and earlier progress stays.
    // `added` avoids a write when nothing was missing.
    const auto add_missing = [&](std::string_view section, std::string_view key, engine::IniValue value) {
        if (d.save.has(section, key)) return;
        d.save.set(section, key, std::move(value));
        added = true;
    };
    add_missing(PROFILE, PLAYER_NAME_KEY, d.player_name);
    add_missing(PROFILE, DATA_VERSION_KEY, std::int64_t{current});
    const int count = get_location_count();
    const int initial = get_initial_unlocked_count();
    for (int n = 1; n <= count; ++n) {
        const std::string id = get_location_id(n);
        add_missing(UNLOCKED, id, n <= initial);
        add_missing(FREED, id, false);
    }
    if (added) _save();
}

bool CampaignState::has_save() { return engine::file_exists(SAVE_PATH); }

int CampaignState::get_saved_campaign_data_version(int default_version) {
    const engine::IniValue* stored = nullptr;
    // Declared outside the branch because `stored` points into the file it owns and is read after
    // the branch ends.
    engine::IniLoadResult loaded;
    if (data().loaded) {
        stored = data().save.find(PROFILE, DATA_VERSION_KEY);
    } else {
        loaded = engine::load_ini_file(SAVE_PATH);
        if (loaded) stored = loaded.file->find(PROFILE, DATA_VERSION_KEY);
    }
    if (stored == nullptr) return default_version;
    return clamp_to_int(engine::ini_to_int(*stored, default_version), INT32_MIN, INT32_MAX);
}

// Reads the file without starting a campaign. The default is returned as given when the file
// cannot be loaded, but is sanitized when only the name is missing: an empty default gives "" in
// the first case and "PLAYER" in the second.
std::string CampaignState::get_saved_player_name(std::string_view default_name) {
    if (data().loaded) return data().player_name;
    const engine::IniLoadResult loaded = engine::load_ini_file(SAVE_PATH);
    if (!loaded) return std::string(default_name);
    const engine::IniValue* stored = loaded.file->find(PROFILE, PLAYER_NAME_KEY);
    return sanitize_player_name(stored ? engine::ini_to_text(*stored) : std::string(default_name));
}

// ---------------------------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------------------------

void CampaignState::select_location(int location_id) {
    selected_location = std::clamp(location_id, 1, get_location_count());
}

std::string CampaignState::get_player_name() {
    load_game();
    return data().player_name;
}

// A location without a stored flag counts as locked or not freed.
bool CampaignState::_location_flag(std::string_view section, int location_id) {
    load_game();
    const engine::IniValue* stored = data().save.find(section, get_location_id(location_id));
    return stored != nullptr && engine::ini_to_bool(*stored, false);
}

bool CampaignState::has_seen(std::string_view what) {
    // Asking never starts a campaign: a battle fought without one (a tool's) has nothing seen.
    if (!data().loaded && !has_save()) return false;
    load_game();
    const engine::IniValue* stored = data().save.find(SEEN, what);
    return stored != nullptr && engine::ini_to_bool(*stored, false);
}

void CampaignState::mark_seen(std::string_view what) {
    // Something already seen is not saved again, and with neither a loaded campaign nor a save the
    // mark is dropped.
    if (has_seen(what) || (!data().loaded && !has_save())) return;
    data().save.set(SEEN, what, true);
    _save();
}

// One key in the seen section holds three states: absent is neither seen nor due, false is due,
// true is seen. mark_due therefore has to come before this can return true, and mark_seen ends it.
bool CampaignState::is_due(std::string_view what) {
    if (!data().loaded && !has_save()) return false;
    load_game();
    const engine::IniValue* stored = data().save.find(SEEN, what);
    return stored != nullptr && !engine::ini_to_bool(*stored, true);
}

// Unlike mark_seen, this starts a campaign when there is none, and it turns an earlier seen mark
// back into due.
void CampaignState::mark_due(std::string_view what) {
    load_game();
    data().save.set(SEEN, what, false);
    _save();
}

bool CampaignState::is_unlocked(int location_id) { return _location_flag(UNLOCKED, location_id); }

bool CampaignState::is_freed(int location_id) { return _location_flag(FREED, location_id); }

bool CampaignState::are_all_locations_freed() { return get_freed_count() == get_location_count(); }

int CampaignState::get_freed_count() {
    load_game();
    const int count = get_location_count();
    int freed = 0;
    for (int n = 1; n <= count; ++n)
        if (is_freed(n)) ++freed;
    return freed;
}

void CampaignState::complete_location(int location_id) {
    load_game();
    CampaignData& d = data();
    const int n = std::clamp(location_id, 1, get_location_count());
    d.save.set(FREED, get_location_id(n), true);
    d.recently_freed = n;
    d.recently_unlocked.clear();
    for (const int unlocked : get_location_unlocks(n)) {
        // Checked before the flag is set, or nothing would ever be reported as new. If the list is
        // "3,4" and 3 is already open, only 4 is reported; a number listed twice is reported once.
        if (!is_unlocked(unlocked)) d.recently_unlocked.push_back(unlocked);
        d.save.set(UNLOCKED, get_location_id(unlocked), true);
    }
    _save();
}

std::vector<int> CampaignState::consume_recently_unlocked_locations() {
    std::vector<int> unlocked;
    // The swap empties the shared list, so each unlock is handed out once and a second call
    // returns nothing.
    unlocked.swap(data().recently_unlocked);
    return unlocked;
}

int CampaignState::consume_recently_freed_location() {
    const int freed = data().recently_freed;
    data().recently_freed = 0;
    return freed;
}

// Forgets only what is in memory: the save file is not touched, so the next load_game reads it
// again.
void CampaignState::reset() {
    data() = CampaignData{};
    selected_location = 1;
}

}  // namespace skyrend
