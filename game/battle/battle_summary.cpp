// The numbers of a finished battle: bonuses and final score, the statistics record, recording
// the result, and the defeat message. The overlay's table, reveal, badge and layouts are in
// battle_summary_overlay.cpp.
#include "game/battle/battle_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/tween.h"
#include "engine/ui/label.h"
#include "game/player/turret.h"
#include "game/battle/battle_controller.h"
#include "game/systems/campaign_state.h"
#include "game/systems/game_config.h"
#include "game/systems/number_format.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/relaxed_scores.h"
#include "game/systems/score_store.h"

namespace skyrend {

// [SECTION] bonuses and the final score

int VictoryBonuses::total() const {
    // Summed in 64 bits so that four large bonuses cannot overflow before the result is narrowed.
    std::int64_t sum = 0;
    for (const auto& c : categories) sum += c.bonus;
    return saturated_score(sum);
}

BattleSummary::~BattleSummary() = default;

// Gives the figures to beat before this battle's result is stored; _submit_location_score later
// updates both.
void BattleSummary::_load_stored_scores() {
    location_high_score = _stored_location_best();
    campaign_total_score = _stored_total();
}

// A RELAXED battle measures itself against the RELAXED bests only.
std::int64_t BattleSummary::_stored_location_best() const {
    return difficulty_is_ranked(battle_.difficulty) ? ScoreStore::get_location_high_score(battle_.current_location)
                                                    : RelaxedScores::get_location_high_score(battle_.current_location);
}

std::int64_t BattleSummary::_stored_total() const {
    // Chosen by the same test as the location's best, so the best and the total shown together
    // come from the same set of scores.
    return difficulty_is_ranked(battle_.difficulty) ? ScoreStore::get_total_score() : RelaxedScores::get_total_score();
}

std::optional<double> BattleSummary::_turret_health_ratio() const {
    // The cast gives null both for a missing turret and for one that does not report health. The
    // hull measure then receives no value, which differs from a health ratio of 0.
    if (const auto* t = dynamic_cast<const HealthReporting*>(battle_.turret)) return t->get_health_ratio();
    return std::nullopt;
}

double BattleSummary::_turret_field(bool max) const {
    // Needs a real Turret, not merely something that reports health; anything else reads as 0 for
    // both current and maximum health.
    if (const auto* t = dynamic_cast<const Turret*>(battle_.turret)) return max ? t->max_health : t->health;
    return 0.0;
}

// Works from the counters and the turret's health at the moment of the call and stores nothing, so
// two calls can differ if a shot, a landing or damage comes between them.
VictoryBonuses BattleSummary::_compute_bonuses(bool with_names) const {
    const BattleStats& s = battle_.stats;
    // The order must match the values of BonusCategory, because the loop below turns each index
    // into a category. Swapping two entries would judge one measure by another category's tiers.
    const std::array<BonusMeasure, 4> measures = {
        accuracy_measure(s.shots_hit, s.shots_fired),
        homeland_measure(s.paratroopers_destroyed, s.landed_left + s.landed_right),
        airspace_measure(s.aircraft_destroyed, s.aircraft_spawned),
        hull_measure(_turret_health_ratio()),
    };
    VictoryBonuses out;
    for (std::size_t i = 0; i < measures.size(); ++i) {
        const auto category = static_cast<BonusCategory>(i);
        CategoryBonus& c = out.categories[i];
        c.measure = measures[i];
        // Without names only the percentage is read and the name stays empty. That is enough for
        // the score, which is recomputed at each shot, hit and award.
        c.tier = with_names ? read_bonus_tier(category, c.measure)
                            : BonusTier{read_bonus_tier_percent(category, c.measure), {}};
        // Each bonus is worked out from the same base points, so the bonuses add up and never
        // build on one another.
        c.bonus = bonus_amount(s.base_enemy_score, c.tier.percent);
    }
    return out;
}

// BattleStats calls this after each change of points or shots, which is why it takes the bonuses
// without their names.
int BattleSummary::_calculate_final_score() const {
    return std::max(0, saturated_score(static_cast<std::int64_t>(battle_.stats.base_enemy_score) +
                                       _compute_bonuses(false).total()));
}

// Three kills at 10 and two at 25 give 80. Points that reached add_score without a key are in
// base_enemy_score but not here, and a key whose award changed is counted at its latest award
// throughout.
int BattleSummary::_raw_score() const {
    std::int64_t sum = 0;
    for (const auto& key : battle_.stats.score_order) {
        const auto it = battle_.stats.score_breakdown.find(key);
        if (it != battle_.stats.score_breakdown.end())
            sum += static_cast<std::int64_t>(it->second.count) * it->second.points;
    }
    return saturated_score(sum);
}

// [SECTION] statistics record and recording

nlohmann::ordered_json BattleSummary::_best_score_stats() const {
    // The JSON type keeps its keys in insertion order, so the order of the assignments below is
    // the order of the record.
    const BattleStats& s = battle_.stats;
    const int number = battle_.current_location;
    const VictoryBonuses bonuses = _compute_bonuses(false);
    const auto& accuracy = bonuses[BonusCategory::accuracy];
    const auto& homeland = bonuses[BonusCategory::homeland];
    const auto& airspace = bonuses[BonusCategory::airspace];
    const auto& hull = bonuses[BonusCategory::hull];

    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    r["level_id"] = CampaignState::get_location_id(number);
    r["level_number"] = number;
    r["level_name"] = CampaignState::get_location_name(number);
    // Taken from the stored location_score, while the bonuses above are computed anew. The two
    // agree only if location_score was refreshed from _calculate_final_score after the last change
    // to counters or turret health.
    r["final_score"] = s.location_score;
    r["base_enemy_score"] = s.base_enemy_score;
    r["raw_score"] = _raw_score();
    r["accuracy_percent"] = accuracy.measure.percent;
    r["accuracy_bonus_percent"] = accuracy.tier.percent;
    r["accuracy_bonus"] = accuracy.bonus;
    r["shots_hit"] = s.shots_hit;
    r["shots_fired"] = s.shots_fired;
    r["shots_missed"] = std::max(0, s.shots_fired - s.shots_hit);
    r["airspace_percent"] = airspace.measure.percent;
    r["airspace_bonus_percent"] = airspace.tier.percent;
    r["airspace_bonus"] = airspace.bonus;
    r["aircraft_destroyed"] = s.aircraft_destroyed;
    r["aircraft_total"] = s.aircraft_spawned;
    r["homeland_percent"] = homeland.measure.percent;
    r["homeland_bonus_percent"] = homeland.tier.percent;
    r["homeland_bonus"] = homeland.bonus;
    // The spawn count is written twice, here and as troopers_total. It can exceed destroyed plus
    // landed, since troopers still in the air are in neither.
    r["paratroopers_spawned"] = s.paratroopers_spawned;
    r["troopers_destroyed"] = s.paratroopers_destroyed;
    r["troopers_landed_left"] = s.landed_left;
    r["troopers_landed_right"] = s.landed_right;
    r["troopers_landed"] = s.landed_left + s.landed_right;
    r["troopers_total"] = s.paratroopers_spawned;
    r["hull_percent"] = hull.measure.percent;
    r["hull_bonus_percent"] = hull.tier.percent;
    r["hull_bonus"] = hull.bonus;

    nlohmann::ordered_json breakdown = nlohmann::ordered_json::object();
    // Keys go in by the order they first scored; the map alone would list them alphabetically.
    for (const auto& key : s.score_order) {
        const auto it = s.score_breakdown.find(key);
        if (it != s.score_breakdown.end())
            breakdown[key] = {{"count", it->second.count}, {"points", it->second.points}};
    }
    for (const auto& [key, record] : s.score_breakdown)  // keys outside the scoring order, if any
        if (!breakdown.contains(key)) breakdown[key] = {{"count", record.count}, {"points", record.points}};
    r["score_breakdown"] = std::move(breakdown);

    nlohmann::ordered_json spawns = nlohmann::ordered_json::object();
    for (const auto& [key, count] : s.enemy_spawn_counts) spawns[key] = count;
    r["enemy_spawn_counts"] = std::move(spawns);

    for (const std::string_view key_view : DISPLAYED_SCORE_KEYS) {
        // The maps are searched by std::string, and the field names below are built by appending
        // to it.
        const std::string key(key_view);
        const auto spawned = s.enemy_spawn_counts.find(key);
        const auto record = s.score_breakdown.find(key);
        const int destroyed = record != s.score_breakdown.end() ? record->second.count : 0;
        // A type that was never destroyed has no entry, so its award is read from the config. The
        // record then still tells what a kill was worth, with 0 destroyed and a score of 0; four
        // kills at 25 give 100.
        const int points = record != s.score_breakdown.end()
                               ? record->second.points
                               : static_cast<int>(GameConfig::bounded_int_value("scoring", key + "_destroyed", 0, 0,
                                                                                MAX_KILL_POINTS));
        r[key + "_spawned"] = spawned != s.enemy_spawn_counts.end() ? spawned->second : 0;
        r[key + "_destroyed"] = destroyed;
        r[key + "_points_each"] = points;
        r[key + "_score"] = saturated_score(static_cast<std::int64_t>(destroyed) * points);
    }
    return r;
}

// Expects location_score to be final, since the same value goes to the local store and to the
// leaderboard. A RELAXED result is stored without the statistics record.
void BattleSummary::_submit_location_score() {
    const int score = battle_.stats.location_score;
    const bool ranked = difficulty_is_ranked(battle_.difficulty);
    location_score_improved =
        ranked ? ScoreStore::submit_location_score(battle_.current_location, score, nlohmann::json(_best_score_stats()))
               : RelaxedScores::submit_location_score(battle_.current_location, score);
    // Only an improvement replaces the best; otherwise the figure loaded at the start stands.
    if (location_score_improved) location_high_score = score;
    // Read again after storing, so that it includes this result, and before the remote submission,
    // which sends it along.
    campaign_total_score = _stored_total();
    battle_.feedback._update_record_labels();  // a new best shows in the HUD at once
    if (ranked) _submit_remote_score();  // the online board is NORMAL's alone
}

// Runs for each ranked result, whether or not it beat the stored best.
void BattleSummary::_submit_remote_score() {
    auto& client = battle_.create_child<LeaderboardClient>();
    // Set before the job is queued, so the client already knows to remove itself however soon the
    // job ends.
    client.free_when_done(LeaderboardJob::submit);
    client.queue_location_score(battle_.current_location, battle_.stats.location_score, campaign_total_score,
                                nlohmann::json(_best_score_stats()));
}

// [SECTION] the defeat message

std::string BattleSummary::format_time_held(double seconds) {
    // Negative times count as 0 and fractions are cut off: 125.9 gives "02:05". Minutes do not
    // roll over into hours, so 3725 gives "62:05".
    const auto whole = static_cast<long long>(std::floor(std::max(0.0, seconds)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", whole / 60, whole % 60);
    return buf;
}

// "Held %s, %d down" with "02:05" and 7 gives "Held 02:05, 7 down". Inserted text is not scanned
// again, so a percent sign inside time_text stays as it is.
std::string BattleSummary::format_defeat_progress(const std::string& pattern, const std::string& time_text,
                                                  int enemies) {
    // Filled by hand: the pattern comes from game.ini and is never used as a printf format.
    std::string out;
    bool time_done = false, enemies_done = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // Tested before the placeholders so that an escaped sign uses up both characters: "%%s"
        // comes out as "%s" and is not filled in.
        if (pattern[i] == '%' && next == '%') {
            out += '%';
            ++i;
        } else if (pattern[i] == '%' && next == 's' && !time_done) {
            out += time_text;
            time_done = true;
            ++i;
        } else if (pattern[i] == '%' && next == 'd' && time_done && !enemies_done) {
            // Reached only after the time has been placed. A "%d" ahead of the first "%s", or a
            // second one after it, falls through to the last branch and appears literally.
            out += format_number(std::int64_t{enemies});
            enemies_done = true;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace skyrend
