/*
 * Turns the configuration into a stream of aircraft. Loading the balance settles the location
 * first, then its difficulty, base intervals and weighted type list. Each spawn draws a side, a
 * type and a height, works out speed and start position, and hands over an aircraft whose
 * callbacks report to the battle's stats. The base intervals stay as loaded, while the ramp is
 * worked out from the remaining time at every call. Crowding is likewise counted afresh from the
 * aircraft container, so no separate tally has to be kept in step.
 */
#include "game/battle/battle_spawner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "game/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/battle/aircraft_spawn.h"
#include "game/enemies/aircraft.h"
#include "game/systems/text_lists.h"

namespace skyrend {

namespace {
std::string location_section(int location) { return "location_" + std::to_string(location); }
constexpr std::string_view TYPE_PREFIX = "aircraft_";
// What a location's difficulty and the ramp's end scales may be: past these an aircraft's speed,
// and the engine pitch that follows it, leave anything a battle can show or sound.
constexpr double MIN_DIFFICULTY_MULTIPLIER = 0.01;
constexpr double MAX_DIFFICULTY_MULTIPLIER = 100.0;
constexpr double MAX_RAMP_END_SCALE = 100.0;  // either way: a scale below the floor stops at it
}  // namespace

void BattleSpawner::_load_balance() {
    left_spawn_x = GameConfig::float_value("aircraft_spawner", "left_spawn_x", -80.0);
    right_spawn_x = GameConfig::float_value("aircraft_spawner", "right_spawn_x", 1360.0);
    ground_y = GameConfig::float_value("paratrooper", "ground_y", 618.0);
    battle_.location_duration_seconds = GameConfig::float_value("gameplay", "location_duration_seconds", 180.0);
    paratrooper_destroyed_score =
        static_cast<int>(GameConfig::bounded_int_value("scoring", "paratrooper_destroyed", 5, 0, MAX_KILL_POINTS));
    // Pacing: off (0) in a pack without these keys, which keeps the plain spawn clock.
    sparse_sky_aircraft = static_cast<int>(std::clamp<std::int64_t>(
        GameConfig::int_value("aircraft_spawner", "sparse_sky_aircraft", 0), 0, 1000));
    sparse_sky_spawn_delay = std::max(0.0, GameConfig::float_value("aircraft_spawner", "sparse_sky_spawn_delay", 0.0));
    line_band_px = std::max(0.0, GameConfig::float_value("aircraft_spawner", "line_band_px", 40.0));
    line_max_aircraft = static_cast<int>(std::clamp<std::int64_t>(
        GameConfig::int_value("aircraft_spawner", "line_max_aircraft", 0), 0, 1000));

    // A selection of 0 or less counts as none and falls back to the configured location. The
    // result must be stored before _load_aircraft_types() runs, which reads the location from the
    // battle.
    int location = CampaignState::selected_location;
    if (location <= 0) location = static_cast<int>(GameConfig::int_value("gameplay", "current_location", 1));
    battle_.current_location = location;

    difficulty_multiplier = GameConfig::bounded_float_value(location_section(location), "difficulty_multiplier", 1.0,
                                                            MIN_DIFFICULTY_MULTIPLIER, MAX_DIFFICULTY_MULTIPLIER);
    // Both floors are read ahead of _apply_location_difficulty(), which limits its results with
    // them.
    min_spawn_interval = GameConfig::float_value("difficulty", "min_spawn_interval", 0.8);
    min_paratrooper_drop_interval = GameConfig::float_value("difficulty", "min_paratrooper_drop_interval", 0.45);
    _apply_location_difficulty();
    _load_aircraft_types();
}

// Starts from the configured values each time, so repeated calls do not compound. With a base of
// 3.0 s, difficulty 2 gives 1.5 s between aircraft; difficulty 5 would give 0.6 s and stops at a
// floor of 0.8 s. The drop interval comes from the helicopter's section whatever type is spawned.
void BattleSpawner::_apply_location_difficulty() {
    const double m = effective_difficulty();
    spawn_interval = std::max(GameConfig::float_value("aircraft_spawner", "spawn_interval", 3.0) / m,
                              min_spawn_interval);
    paratrooper_drop_interval =
        std::max(GameConfig::float_value("aircraft_helicopter", "drop_interval", 1.5) / m,
                 min_paratrooper_drop_interval);
}

namespace {
double ramp_between(double start, double end, double progress) { return start + (end - start) * progress; }
}  // namespace

// With 180 s in all, a start fraction of 0.5 and 45 s left, elapsed is 0.75 and the result (0.75 -
// 0.5) / 0.5 = 0.5.
double BattleSpawner::ramp_progress() const {
    const double duration = battle_.location_duration_seconds;
    if (duration <= 0.0) return 0.0;
    const double start = std::clamp(GameConfig::float_value("difficulty", "ramp_start_fraction", 0.0), 0.0, 1.0);
    const double elapsed = std::clamp(1.0 - battle_.location_time_remaining / duration, 0.0, 1.0);
    // A start of 1 would divide by zero below, so the ramp becomes a single step at the very end.
    if (start >= 1.0) return elapsed >= 1.0 ? 1.0 : 0.0;
    return std::clamp((elapsed - start) / (1.0 - start), 0.0, 1.0);
}

// A base of 3.0 s and an end scale of 0.5 give 3.0 × 0.75 = 2.25 s at half progress.
double BattleSpawner::current_spawn_interval() const {
    const double end_scale =
        GameConfig::bounded_float_value("difficulty", "ramp_spawn_interval_end_scale", 1.0, -MAX_RAMP_END_SCALE,
                                        MAX_RAMP_END_SCALE);
    // A scale of 0 or below would stop the clock: the floor takes over.
    const double scaled = spawn_interval * ramp_between(1.0, end_scale, ramp_progress());
    return std::max(scaled, min_spawn_interval);
}

double BattleSpawner::current_speed_scale() const {
    const double end_scale =
        GameConfig::bounded_float_value("difficulty", "ramp_speed_end_scale", 1.0, -MAX_RAMP_END_SCALE, MAX_RAMP_END_SCALE);
    // A negative end scale crosses zero on the way: with -1 at progress 0.75 the ramp gives -0.5.
    // The limit at 0 keeps a negative factor out of the aircraft's speed.
    return std::max(0.0, ramp_between(1.0, end_scale, ramp_progress()));
}

// Fills two parallel lists, where index i in one belongs to index i in the other, so they must be
// cleared and extended together. The location's own weights come first, then the general type list
// with equal weights, then the helicopter alone.
void BattleSpawner::_load_aircraft_types() {
    aircraft_type_sections.clear();
    aircraft_type_weights.clear();
    const std::string weights =
        GameConfig::text_value(location_section(battle_.current_location), "aircraft_weights", "helicopter:1");
    for (const std::string& item : split_list(weights, ',')) {
        const auto colon = item.find(':');
        const std::string name = trim(item.substr(0, colon));
        if (name.empty()) continue;
        // No colon: weight 1. A colon with no number after it ("helicopter: ") reads as 0.
        const double weight = colon == std::string::npos ? 1.0 : std::max(0.0, parse_real(item.substr(colon + 1)));
        aircraft_type_sections.push_back(std::string(TYPE_PREFIX) + name);
        aircraft_type_weights.push_back(weight);
    }
    // One usable name is enough to skip the fallbacks, even if every weight is 0.
    if (!aircraft_type_sections.empty()) return;
    for (const std::string& name : split_list(GameConfig::text_value("aircraft_types", "types", "helicopter"), ',')) {
        aircraft_type_sections.push_back(std::string(TYPE_PREFIX) + name);
        aircraft_type_weights.push_back(1.0);
    }
    if (!aircraft_type_sections.empty()) return;
    aircraft_type_sections.push_back("aircraft_helicopter");
    aircraft_type_weights.push_back(1.0);
}

std::string BattleSpawner::_pick_aircraft_type_section() {
    if (aircraft_type_sections.empty()) return "aircraft_helicopter";
    double sum = 0.0;
    for (double w : aircraft_type_weights) sum += w;
    // With nothing to weigh, the first listed type is used.
    if (sum <= 0.0) return aircraft_type_sections.front();
    double draw = battle_.rng.randf_range(0.0, sum);
    for (std::size_t i = 0; i < aircraft_type_sections.size(); ++i) {
        draw -= aircraft_type_weights[i];
        if (draw <= 0.0) return aircraft_type_sections[i];
    }
    // Reached only if rounding leaves a sliver of the draw after the last weight.
    return aircraft_type_sections.back();
}

double BattleSpawner::_aircraft_type_float(const std::string& section, const std::string& key, double fallback) {
    return GameConfig::has_value(section, key) ? GameConfig::float_value(section, key, fallback) : fallback;
}

// The band limits the sprite's edges, but the result is the node's origin, so half the drawn
// height and the sprite's offset are taken out. A band of 80 to 245 with a sprite 60 px high and
// an offset of -10 allows origins from 120 to 225.
std::optional<double> BattleSpawner::_pick_aircraft_spawn_y(const std::string& section) {
    const double band_top = GameConfig::float_value("aircraft_helicopter", "min_spawn_y", 80.0);
    const double band_bottom = GameConfig::float_value("aircraft_helicopter", "max_spawn_y", 245.0);
    double min_y = _aircraft_type_float(section, "min_spawn_y", band_top);
    double max_y = _aircraft_type_float(section, "max_spawn_y", band_bottom);
    if (max_y < min_y) std::swap(min_y, max_y);
    const AircraftTypeLook look = aircraft_type_look(section);
    const double half = look.frame_size.y * look.sprite_scale / 2.0;
    const double lo = min_y - look.sprite_offset.y + half;
    const double hi = max_y - look.sprite_offset.y - half;
    // A sprite taller than the band is centred on it, without the check for full lines.
    if (hi < lo) return (min_y + max_y) / 2.0 - look.sprite_offset.y;
    // A few draws to find a height that joins no full line.
    constexpr int DRAWS = 8;
    for (int draw = 0; draw < DRAWS; ++draw) {
        const double y = battle_.rng.randf_range(lo, hi);
        if (line_max_aircraft <= 0 || _aircraft_near_height(y) < line_max_aircraft) return y;
    }
    return std::nullopt;
}

// Counts by node, not by state: a shot-down aircraft still takes up its line until it is queued
// for deletion, unlike in _sky_is_sparse(). The band reaches both ways and includes its ends, so
// 40 px around 150 covers 110 to 190.
int BattleSpawner::_aircraft_near_height(double y) const {
    if (battle_.aircraft_container == nullptr) return 0;
    int near = 0;
    for (const auto& child : battle_.aircraft_container->children()) {
        const auto* aircraft = dynamic_cast<const engine::Node2D*>(child.get());
        if (aircraft == nullptr || aircraft->is_queued_for_deletion()) continue;
        if (std::abs(aircraft->position().y - y) <= line_band_px) ++near;
    }
    return near;
}

bool BattleSpawner::_sky_is_sparse() const {
    if (sparse_sky_aircraft <= 0 || battle_.aircraft_container == nullptr) return false;
    int flying = 0;
    for (const auto& child : battle_.aircraft_container->children()) {
        const auto* aircraft = dynamic_cast<const Aircraft*>(child.get());
        // The increment stands last so that only intact aircraft raise the count. With a limit of
        // 2, one flying aircraft leaves the sky sparse and the second ends the search.
        if (aircraft != nullptr && !aircraft->destroyed() && !aircraft->is_queued_for_deletion() &&
            ++flying >= sparse_sky_aircraft)
            return false;
    }
    return true;
}

double BattleSpawner::_shorten_cooldown_for_sparse_sky(double cooldown) const {
    if (sparse_sky_spawn_delay <= 0.0 || !_sky_is_sparse()) return cooldown;
    // Only ever shortens the wait: with a delay of 0.5 s, 2.0 s becomes 0.5 s and 0.2 s stays.
    return std::min(cooldown, sparse_sky_spawn_delay);
}

// Side, type and height draw from the battle's generator in this order; changing the order or
// number of draws changes what a given seed produces.
bool BattleSpawner::_spawn_aircraft() {
    const bool from_left = battle_.rng.randi_range(0, 1) == 0;
    const std::string section = _pick_aircraft_type_section();
    const std::optional<double> y = _pick_aircraft_spawn_y(section);
    // Leaves before the spawn is registered, so an aircraft that has to wait is not counted in the
    // stats.
    if (!y) return false;
    const std::string type_name = section.substr(TYPE_PREFIX.size());
    battle_.stats.register_aircraft_spawn(type_name);
    const double speed =
        _aircraft_type_float(section, "aircraft_speed", 100.0) * effective_difficulty() * current_speed_scale();
    // Into a sparse sky an aircraft comes from just out of sight, so the wait is short; the rest
    // come from the configured edges.
    double x = from_left ? left_spawn_x : right_spawn_x;
    if (_sky_is_sparse()) {
        const AircraftTypeLook look = aircraft_type_look(section);
        const double half_width = look.frame_size.x * look.sprite_scale / 2.0 + std::abs(look.sprite_offset.x) + 2.0;
        // The nearer of the two starts wins, so a wide sprite never begins beyond the configured
        // edge. A half width of 62 gives -62 instead of -80 on the left and 1342 instead of 1360
        // on the right; one of 100 keeps the configured edges.
        x = from_left ? std::max(left_spawn_x, -half_width) : std::min(right_spawn_x, 1280.0 + half_width);
    }
    const engine::Vec2 position{x, *y};
    const engine::Vec2 direction{from_left ? 1.0 : -1.0, 0.0};
    if (!battle_.aircraft_container) return false;
    // The callbacks hold a pointer to this spawner and reach the stats through it, so it must
    // outlive every aircraft that may still call them.
    spawn_aircraft_into(*battle_.aircraft_container,
                        AircraftSpawn{
                            .position = position,
                            .direction = direction,
                            .speed = speed,
                            .drop_interval = paratrooper_drop_interval,
                            .paratrooper_parent = battle_.paratrooper_container,
                            .target = battle_.turret,
                            .type_section = section,
                            .ground_y = ground_y,
                            .on_landed = [this](const std::string& side) { battle_.stats._on_paratrooper_landed(side); },
                            .on_aircraft_destroyed =
                                [this](engine::Vec2 p, engine::Vec2 d, const std::string& type) {
                                    battle_.stats._on_aircraft_destroyed(p, d, type);
                                },
                            .on_paratrooper_destroyed = [this](engine::Vec2 p) { battle_.stats._on_paratrooper_destroyed(p); },
                        });
    return true;
}

}  // namespace skyrend
