#pragma once
// The campaign: the player's name, which locations are unlocked and freed, the location chosen
// on the map, and the campaign data version of the save. Kept in save://campaign.cfg, loaded on
// first use and written after every change. Location names and ids come from game.ini.
//
//   CampaignState::new_game("Ada");                 // a fresh campaign, saved at once
//   CampaignState::select_location(3);              // the map's choice; the battle reads
//   int where = CampaignState::selected_location;   // ... it from here
//   CampaignState::complete_location(where);        // frees it and unlocks its followers
//   for (int n : CampaignState::consume_recently_unlocked_locations()) highlight(n);
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend {

/// Process-wide campaign store. Static operations only; main thread only.
class CampaignState {
public:
    CampaignState() = delete;

    /// The save file.
    static constexpr std::string_view SAVE_PATH = "save://campaign.cfg";
    /// Longest player name kept, in characters.
    static constexpr int MAX_PLAYER_NAME_LENGTH = 24;

    /// The location chosen on the map (1-based); not saved, survives scene changes.
    static inline int selected_location = 1;

    /// `[campaign] location_count`, at least 1.
    static int get_location_count();
    /// `[campaign] initial_unlocked_count`, clamped to [1, location count].
    static int get_initial_unlocked_count();
    /// `[game] campaign_data_version`, at least 1.
    static int get_campaign_data_version();

    /// Starts and saves a new campaign for the (sanitised) name.
    static void new_game(std::string_view new_player_name = "");
    /// Loads the save once per process; a missing or unreadable save starts a new campaign, a
    /// save of another data version resets the scores and starts a new one under the same name.
    static void load_game();
    /// Whether the save file exists; reads nothing.
    static bool has_save();
    /// The save's data version: from memory when loaded, else read afresh without loading;
    /// `default_version` when absent or unreadable.
    static int get_saved_campaign_data_version(int default_version = 0);
    /// The save's player name: from memory when loaded, else read afresh without loading;
    /// `default_name` when the file cannot be read, the sanitised `default_name` when it lacks one.
    static std::string get_saved_player_name(std::string_view default_name = "");

    /// Sets `selected_location` to `location_id` clamped to [1, location count]; not saved.
    static void select_location(int location_id);
    /// The sanitised player name (loads).
    static std::string get_player_name();
    /// Whether the location may be played (loads).
    static bool is_unlocked(int location_id);
    /// Whether the location has been won (loads).
    static bool is_freed(int location_id);
    /// Whether every location 1 to the location count is freed (loads).
    static bool are_all_locations_freed();
    /// How many of the locations 1 to the location count are freed (loads).
    static int get_freed_count();
    /// Frees the location (clamped), unlocks the ones its `unlocks` list names, and saves.
    static void complete_location(int location_id);
    /// Whether this campaign has already shown the new player's page or hint `what` (loads);
    /// kept in the save's `[seen]`, so a new game shows them again. Without a save: false, and
    /// nothing is created (nor recorded by `mark_seen`).
    static bool has_seen(std::string_view what);
    /// Records that `what` was shown, and saves.
    static void mark_seen(std::string_view what);
    /// Whether `what` waits to be shown: asked for by `mark_due` and not shown since.
    static bool is_due(std::string_view what);
    /// Asks for `what` to be shown once (a new game started from the menu asks for HOW TO PLAY
    /// before its first battle), and saves.
    static void mark_due(std::string_view what);
    /// The locations newly unlocked by the last `complete_location`, in order; empties the list.
    static std::vector<int> consume_recently_unlocked_locations();
    /// The location freed by the last `complete_location` (0 for none); resets it to 0.
    static int consume_recently_freed_location();

    /// `[location_N] name`, default "Location N"; N is not clamped.
    static std::string get_location_name(int location_id);
    /// `[location_N] popup_name`, default the location name.
    static std::string get_location_popup_name(int location_id);
    /// The location's key in the save and score files: N clamped, `[location_N] id` trimmed,
    /// "location_N" when empty or missing.
    static std::string get_location_id(int location_id);
    /// The location numbers that freeing N unlocks: `[location_N] unlocks` split at commas,
    /// each trimmed entry read as a whole number, kept when within 1..location count.
    static std::vector<int> get_location_unlocks(int location_id);

    /// Trims blanks; empty becomes "PLAYER"; otherwise at most the first 24 characters.
    static std::string sanitize_player_name(std::string_view name);

    /// Called by `new_game` with the current data version, so the leaderboard client can record
    /// which campaign version this device's campaign belongs to. Set by whoever owns that
    /// record; empty by default; kept across `reset`.
    static inline std::function<void(int)> on_new_game_data_version;

    /// Forgets everything in memory, as at process start (tests, a changed save folder).
    static void reset();

private:
    static void _save();
    static bool _location_flag(std::string_view section, int location_id);
};

}  // namespace skyrend
