#pragma once
// The battle's statistics: points, shots, spawns, kills, landings and the hit streak, and what
// each report from a combatant changes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/math/vec2.h"

namespace engine {
class Label;
}

namespace skyrend {

class BattleController;

class BattleStats {
public:
    explicit BattleStats(BattleController& battle) : battle_(battle) {}

    struct Breakdown {
        int count = 0;
        int points = 0;  ///< the latest award for the key
    };

    int base_enemy_score = 0;      ///< all points awarded, never below 0
    int location_score = 0;        ///< base plus the bonuses, recomputed after every change
    int shots_fired = 0;
    int shots_hit = 0;             ///< never above shots_fired
    int hit_streak = 0;
    int aircraft_spawned = 0;
    int aircraft_destroyed = 0;
    int paratroopers_spawned = 0;
    int paratroopers_destroyed = 0;
    int landed_left = 0;
    int landed_right = 0;
    std::map<std::string, Breakdown> score_breakdown;
    std::vector<std::string> score_order;            ///< keys in the order they first scored
    std::map<std::string, int> enemy_spawn_counts;   ///< per score key
    engine::Label* streak_popup_label = nullptr;

    void add_score(int amount, const engine::Vec2* popup_position = nullptr);
    void add_enemy_score(const std::string& score_key, int amount, const engine::Vec2* popup_position);
    void register_enemy_spawn(const std::string& score_key);
    void register_shot_fired();
    void register_shot_hit();
    void register_shot_missed();
    /// An aircraft of a type was created (the spawner counts it).
    void register_aircraft_spawn(const std::string& type_name);

    // The handlers every aircraft is given.
    void _on_paratrooper_landed(const std::string& side);
    void _on_aircraft_destroyed(engine::Vec2 position, engine::Vec2 direction = {1.0, 0.0},
                                const std::string& type_name = "helicopter");
    void _on_paratrooper_destroyed(engine::Vec2 position);

    void _register_score_breakdown(const std::string& score_key, int amount);
    void _spawn_floating_score(int amount, engine::Vec2 position);
    void _show_streak_popup(int streak);
    void _show_missed_popup();

private:
    /// Score and HUD after a change of shots or points.
    void _recompute(bool animate_score);
    BattleController& battle_;
};

}  // namespace skyrend
