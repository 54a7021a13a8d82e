/*
 * Turns combat reports into counters and a score, then refreshes the HUD. A kill handler works out
 * the points and the popup place and passes them to add_enemy_score, which records the breakdown
 * and goes on to add_score, where the total changes. Counted shots, hits and awards end in
 * _recompute, which keeps location_score in step. Score, shot and landing reports are ignored once
 * battle_.game_over is set, while kill and aircraft-spawn counts still rise.
 */
#include "game/systems/battle/battle_stats.h"

#include <algorithm>

#include "game/systems/battle/battle_controller.h"
#include "game/systems/game_config.h"
#include "game/systems/text_lists.h"

namespace skyrend {

// The summary reads base_enemy_score back from this object, so callers change it before calling
// here.
void BattleStats::_recompute(bool animate_score) {
    location_score = battle_.summary._calculate_final_score();
    if (animate_score) battle_.feedback._animate_score_label_to(base_enemy_score);
    else battle_.feedback._update_score_label();
}

void BattleStats::add_score(int amount, const engine::Vec2* popup_position) {
    if (battle_.game_over) return;
    // A negative amount may lower the total, but only to zero: 5 points and an amount of -8 leave
    // 0.
    base_enemy_score = std::max(0, base_enemy_score + amount);
    _recompute(true);
    if (popup_position) _spawn_floating_score(amount, *popup_position);
}

void BattleStats::add_enemy_score(const std::string& score_key, int amount, const engine::Vec2* popup_position) {
    if (battle_.game_over) return;
    // The game_over check above is needed although add_score has its own: without it the breakdown
    // would keep growing after the battle ended.
    _register_score_breakdown(score_key, amount);
    add_score(amount, popup_position);
}

void BattleStats::_register_score_breakdown(const std::string& score_key, int amount) {
    if (amount <= 0) return;
    // try_emplace leaves an existing entry alone, so a key enters score_order once, on its first
    // award.
    auto [it, inserted] = score_breakdown.try_emplace(score_key, Breakdown{0, amount});
    if (inserted) score_order.push_back(score_key);
    it->second.count += 1;
    it->second.points = amount;
}

void BattleStats::register_enemy_spawn(const std::string& score_key) {
    if (battle_.game_over) return;
    if (score_key == "paratrooper") ++paratroopers_spawned;
    if (!trim(score_key).empty()) ++enemy_spawn_counts[score_key];
}

void BattleStats::register_aircraft_spawn(const std::string& type_name) {
    ++aircraft_spawned;
    ++enemy_spawn_counts[type_name];
}

void BattleStats::register_shot_fired() {
    if (battle_.game_over) return;
    ++shots_fired;
    _recompute(false);
}

void BattleStats::register_shot_hit() {
    if (battle_.game_over) return;
    // A hit without a counted shot cannot push accuracy over 100%: 3 hits of 3 shots stay 3.
    shots_hit = std::min(shots_hit + 1, shots_fired);
    ++hit_streak;
    _show_streak_popup(hit_streak);
    _recompute(false);
}

void BattleStats::register_shot_missed() {
    if (battle_.game_over || hit_streak == 0) return;
    hit_streak = 0;
    _show_missed_popup();
}

void BattleStats::_on_paratrooper_landed(const std::string& side) {
    if (battle_.game_over) return;
    if (side == "left") ++landed_left;
    else ++landed_right;
    battle_.feedback._update_landing_labels();
}

void BattleStats::_on_aircraft_destroyed(engine::Vec2 position, engine::Vec2 direction, const std::string& type_name) {
    ++aircraft_destroyed;
    battle_.request_haptic("aircraft");
    // The helicopter's points are also the default for other types: "bomber" reads
    // "bomber_destroyed" and gets 10 when neither key is configured.
    const int fallback = static_cast<int>(GameConfig::int_value("scoring", "helicopter_destroyed", 10));
    const std::string key = type_name + "_destroyed";
    const int points = type_name == "helicopter" ? fallback
                                                 : static_cast<int>(GameConfig::int_value("scoring", key, fallback));
    engine::Vec2 offset{GameConfig::float_value("floating_score", "aircraft_offset_x", 0.0),
                        GameConfig::float_value("floating_score", "aircraft_offset_y", 0.0)};
    // The configured offset suits flight to the right and is mirrored for flight to the left: 12
    // becomes -12.
    if (direction.x < 0.0) offset.x = -offset.x;
    const engine::Vec2 at = position + offset;
    add_enemy_score(type_name, points, &at);
}

void BattleStats::_on_paratrooper_destroyed(engine::Vec2 position) {
    ++paratroopers_destroyed;
    const engine::Vec2 offset{GameConfig::float_value("floating_score", "paratrooper_offset_x", 0.0),
                              GameConfig::float_value("floating_score", "paratrooper_offset_y", 0.0)};
    const engine::Vec2 at = position + offset;
    add_enemy_score("paratrooper", battle_.spawning.paratrooper_destroyed_score, &at);
}

// The floating score, streak popups and announcer arrive with the HUD work.
void BattleStats::_spawn_floating_score(int /*amount*/, engine::Vec2 /*position*/) {}
void BattleStats::_show_streak_popup(int /*streak*/) {}
void BattleStats::_show_missed_popup() {}

}  // namespace skyrend
