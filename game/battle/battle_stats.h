#pragma once
// The battle's statistics: points, shots, spawns, kills, landings and the hit streak, what each
// report from a combatant changes, and the celebrations: floating scores from kills, streak
// popups with announcer voices (or a beep), and the "Missed!" popup when a streak ends.
//
//   battle.stats.register_shot_hit();                       // x1, x2, "NICE!" + announcer ...
//   battle.stats.add_enemy_score("bomber", 25, &wreck);     // breakdown, score, +25 rising
//
// Contents: streak tiers · the statistics · reports · kill handlers · popups.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tween.h"
#include "engine/math/color.h"
#include "engine/math/vec2.h"

namespace engine {
class Label;
}

namespace skyrend {

class BattleController;

/// One entry of `[streak] tiers`: "threshold|name|voice file|ding".
struct StreakTier {
    int threshold = 0;          ///< the streak length it shows at, above 0
    std::string name;           ///< the popup text
    std::string voice_file;     ///< announcer sound; empty for none
    double ding_hz = 720.0;     ///< the beep played when there is no voice
};

/// The tiers of a tier text, in its order: entries split at commas and fields at "|" (empty
/// ones dropped, so later fields move forward); entries with fewer than two fields or a
/// threshold not above 0 are skipped.
std::vector<StreakTier> parse_streak_tiers(std::string_view text);

/// The tier text of a fresh game.ini.
inline constexpr std::string_view DEFAULT_STREAK_TIERS =
    "3|NICE!|announcer_nice.wav|600,5|GREAT!|announcer_great.wav|720,10|RAMPAGE!|announcer_rampage.wav|880,"
    "15|UNSTOPPABLE!|announcer_unstoppable.wav|1040";

/// Owned by the battle controller; the capture tools read its fields. Assigning a fresh one
/// (`stats = BattleStats(battle)`) starts the counters over.
class BattleStats {
public:
    explicit BattleStats(BattleController& battle) : battle_(&battle) {}

    struct Breakdown {
        int count = 0;
        int points = 0;  ///< the latest award for the key
    };

    int base_enemy_score = 0;      ///< all points awarded, never below 0
    int location_score = 0;        ///< base plus the bonuses, recomputed after every change
    int shots_fired = 0;
    int shots_hit = 0;             ///< never above shots_fired
    int hit_streak = 0;            ///< hits since the last miss
    int aircraft_spawned = 0;
    int aircraft_destroyed = 0;
    int paratroopers_spawned = 0;
    int paratroopers_destroyed = 0;
    int landed_left = 0;
    int landed_right = 0;
    std::map<std::string, Breakdown> score_breakdown;
    std::vector<std::string> score_order;            ///< keys in the order they first scored
    std::map<std::string, int> enemy_spawn_counts;   ///< per score key
    engine::Label* streak_popup_label = nullptr;     ///< `Hud/StreakPopup`, made on first use

    // --- reports (nothing once the battle is over) ---------------------------------------
    /// Points (the base never below 0); a floating score of the amount rises from a given point.
    void add_score(int amount, const engine::Vec2* popup_position = nullptr);
    /// Records the kill in the breakdown, then `add_score`.
    void add_enemy_score(const std::string& score_key, int amount, const engine::Vec2* popup_position);
    void register_enemy_spawn(const std::string& score_key);
    void register_shot_fired();
    /// A hit: the streak grows and its popup shows.
    void register_shot_hit();
    /// A miss ends a running streak, with the missed popup when the streak had at least
    /// `[streak] missed_min_streak` hits (default 1: every streak).
    void register_shot_missed();
    /// An aircraft of a type was created (the spawner counts it).
    void register_aircraft_spawn(const std::string& type_name);

    // --- the handlers every aircraft is given --------------------------------------------
    void _on_paratrooper_landed(const std::string& side);
    void _on_aircraft_destroyed(engine::Vec2 position, engine::Vec2 direction = {1.0, 0.0},
                                const std::string& type_name = "helicopter");
    void _on_paratrooper_destroyed(engine::Vec2 position);

    // --- internals (public for the capture tools and tests) ------------------------------
    void _register_score_breakdown(const std::string& score_key, int amount);
    /// A pausable `scenes/effects/FloatingScore` under the controller (it shakes with it).
    void _spawn_floating_score(int amount, engine::Vec2 position);
    /// `[streak] tiers`, read anew.
    static const std::vector<StreakTier>& _load_streak_tiers();
    /// The tier whose threshold is `streak` with its announcer, else "x%d" (below the lowest
    /// tier nothing, when `[streak] counts_from_first_tier` is true; default false).
    void _show_streak_popup(int streak);
    void _show_missed_popup();
    /// The voice file through OptionsManager::play_sfx, or a beep at the tier's ding.
    void _play_streak_announcer(const StreakTier& tier);
    /// The popup label with a text, size and colour, and its scale, rise and fade.
    void _show_streak_text(const std::string& text, int font_size, engine::Color color);

private:
    /// Score and HUD after a change of shots or points.
    void _recompute(bool animate_score);
    BattleController* battle_;  // the owner; never null
    std::shared_ptr<engine::Tween> popup_tween_;
};

}  // namespace skyrend
