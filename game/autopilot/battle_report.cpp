/*
 * Samples a running battle frame by frame, totals what it sees, and turns the result into
 * key=value text and back. During play observe adds up seconds and threat-seconds. On the first
 * frame that finds the battle over it copies the final counts and divides the sums into means and
 * percentages; after that it only counts the time since the end. Writing and reading walk one
 * shared field list, so their names and order cannot drift apart. Strategy and seed are not
 * measured: they keep whatever was put in through report().
 */
#include "game/autopilot/battle_report.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "engine/core/scene_tree.h"
#include "game/autopilot/autopilot.h"
#include "game/player/turret.h"
#include "game/projectiles/enemy_bullet.h"
#include "game/battle/battle_controller.h"
#include "game/systems/text_lists.h"

namespace skyrend {

namespace {
constexpr std::string_view HEADER = "[battle]";

// The fields in their order: the name and a way to write and read each.
template <class F>
void for_each_field(BattleReport& r, F&& f) {
    // The order here is the text format: parse expects these keys line by line, so adding,
    // renaming or moving a field makes texts written before the change unreadable.
    f("location", r.location);
    f("strategy", r.strategy);
    f("seed", r.seed);
    f("won", r.won);
    f("final_score", r.final_score);
    f("base_score", r.base_score);
    f("hull_percent", r.hull_percent);
    f("accuracy_percent", r.accuracy_percent);
    f("shots_fired", r.shots_fired);
    f("shots_hit", r.shots_hit);
    f("landings", r.landings);
    f("aircraft_spawned", r.aircraft_spawned);
    f("aircraft_destroyed", r.aircraft_destroyed);
    f("paratroopers_destroyed", r.paratroopers_destroyed);
    f("battle_seconds", r.battle_seconds);
    f("clear_out_seconds", r.clear_out_seconds);
    f("mean_threats", r.mean_threats);
    f("empty_sky_percent", r.empty_sky_percent);
    f("best_streak", r.best_streak);
    f("streak_calls", r.streak_calls);
    f("first_enemy_seconds", r.first_enemy_seconds);
    f("early_empty_sky_percent", r.early_empty_sky_percent);
    f("max_height_cluster", r.max_height_cluster);
}

// Without this overload a bool would go to the template and come out as 1 or 0, which read_value
// refuses for a bool.
std::string format_value(bool v) { return v ? "true" : "false"; }
// Three decimals make the round trip lossy: 0.12345 comes back as 0.123.
std::string format_value(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}
// Nothing inside is escaped; the reader strips just the outer pair of quotes, so inner quotes come
// back as they were.
std::string format_value(const std::string& v) { return "\"" + v + "\""; }
template <class T>
std::string format_value(T v) {
    return std::to_string(v);
}

bool read_value(std::string_view text, bool& out) {
    if (text != "true" && text != "false") return false;
    out = text == "true";
    return true;
}
bool read_value(std::string_view text, std::string& out) {
    // The size check keeps a lone quote from passing as both the opening and the closing one.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    out = std::string(text.substr(1, text.size() - 2));
    return true;
}
template <class T>
bool read_value(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // The number must fill the whole text: "12x", an empty value and one too large for the type
    // are all refused.
    return ec == std::errc() && ptr == end;
}
}  // namespace

std::string BattleReport::to_text() const {
    std::string out(HEADER);
    out += '\n';
    // The field list hands out mutable references, which a const method cannot give of itself.
    BattleReport copy = *this;
    for_each_field(copy, [&out](std::string_view name, const auto& value) {
        out += name;
        out += '=';
        out += format_value(value);
        out += '\n';
    });
    return out;
}

std::optional<BattleReport> BattleReport::parse(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // After the last newline find returns npos, which min turns into the text's end; the last
        // line therefore counts with or without a newline behind it.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    if (lines.empty() || lines.front() != HEADER) return std::nullopt;
    BattleReport r;
    std::size_t index = 1;
    bool ok = true;
    for_each_field(r, [&](std::string_view name, auto& value) {
        // The walk over the fields cannot be broken off, so after the first failure the remaining
        // calls do nothing.
        if (!ok) return;
        if (index >= lines.size()) {
            ok = false;
            return;
        }
        const std::string_view line = lines[index++];
        const std::size_t eq = line.find('=');
        // Splits at the first '=', so a value may contain more of them. Lines after the last field
        // are not looked at.
        ok = eq != std::string_view::npos && line.substr(0, eq) == name && read_value(line.substr(eq + 1), value);
    });
    if (!ok) return std::nullopt;
    return r;
}

int BattleMonitor::_count_threats(const BattleController& battle) {
    Autopilot::look(battle, seen_);
    int threats = 0;
    heights_.clear();
    for (const Sighting& s : seen_) {
        // Bombs are left to the pass over the battle's children below, so that none counts twice.
        if (s.kind == Sighting::Kind::bomb || s.position.x < 0.0 || s.position.x > 1280.0) continue;
        ++threats;
        if (s.kind == Sighting::Kind::aircraft) heights_.push_back(s.position.y);
    }
    // Once set this stays set; it stops observe from moving first_enemy_seconds on. Troopers and
    // bombs do not set it.
    if (!heights_.empty()) enemy_seen_ = true;
    // The most aircraft whose heights fit in one band: a window sliding over the sorted heights.
    std::sort(heights_.begin(), heights_.end());
    // Heights 100, 120, 150, 155 with a 40 px band: at 150 the window drops 100, and at 155 it
    // still holds 120, 150 and 155, so the cluster is 3. A gap of exactly 40 still fits.
    for (std::size_t low = 0, high = 0; high < heights_.size(); ++high) {
        while (heights_[high] - heights_[low] > HEIGHT_BAND_PX) ++low;
        report_.max_height_cluster = std::max(report_.max_height_cluster, static_cast<int>(high - low + 1));
    }
    // Bombs and drone bolts are in the sky too; the troopers' rifle shots fly along the ground.
    for (const auto& child : battle.children()) {
        const auto* shot = dynamic_cast<const EnemyBullet*>(child.get());
        if (shot != nullptr && !shot->has_hit && !shot->is_queued_for_deletion() && !shot->destroy_score_key.empty())
            ++threats;
    }
    return threats;
}

void BattleMonitor::observe(const engine::SceneTree& tree, double dt) {
    const auto* battle = dynamic_cast<const BattleController*>(tree.current_scene());
    if (battle == nullptr) return;
    // The report is frozen from here on, so each battle needs a monitor of its own.
    if (finished_) {
        since_end_ += dt;
        return;
    }
    const BattleStats& stats = battle->stats;
    report_.location = battle->current_location;
    if (stats.hit_streak > last_streak_) {
        // Counts every tier passed since the last frame, not just the highest: with tiers at 3 and
        // 5, a jump from 2 to 6 adds two.
        for (const StreakTier& tier : BattleStats::_load_streak_tiers())
            if (tier.threshold > last_streak_ && tier.threshold <= stats.hit_streak) ++report_.streak_calls;
    }
    // Follows the streak down as well, so tiers count again when a new streak climbs past them.
    last_streak_ = stats.hit_streak;
    report_.best_streak = std::max(report_.best_streak, stats.hit_streak);

    const bool in_play = !tree.paused() && !battle->countdown_active && !battle->paused_by_menu;
    if (in_play && !battle->game_over) {
        report_.battle_seconds += dt;
        // The clear-out adds to the battle's length but is not sampled for threats, so its
        // thinning sky does not pull the averages down.
        if (battle->victory_pending_clear) {
            report_.clear_out_seconds += dt;
        } else {
            const int threats = _count_threats(*battle);
            // Rewritten on each sampled frame until an aircraft is on screen, then left standing
            // at that moment's time.
            if (!enemy_seen_) report_.first_enemy_seconds = report_.battle_seconds;
            const double elapsed = battle->location_duration_seconds - battle->location_time_remaining;
            if (elapsed >= EARLY_EMPTY_FROM_SECONDS) {
                early_seconds_ += dt;
                if (threats == 0) early_empty_seconds_ += dt;
            }
            if (elapsed >= THREATS_FROM_SECONDS) {
                threat_seconds_ += dt;
                // Weighted by frame length, so uneven frames do not skew the mean: 2 threats for
                // 0.1 s and 4 for 0.3 s give 1.4 / 0.4 = 3.5.
                threat_sum_ += static_cast<double>(threats) * dt;
                if (threats == 0) empty_seconds_ += dt;
            }
        }
    }
    if (!battle->game_over) return;

    finished_ = true;
    const auto* turret = dynamic_cast<const Turret*>(battle->turret);
    // The turret decides the result: a missing or destroyed one means a defeat.
    report_.won = turret != nullptr && !turret->destroyed;
    report_.final_score = stats.location_score;
    report_.base_score = stats.base_enemy_score;
    report_.hull_percent = turret != nullptr ? turret->get_health_ratio() * 100.0 : 0.0;
    report_.shots_fired = stats.shots_fired;
    report_.shots_hit = stats.shots_hit;
    report_.accuracy_percent = stats.shots_fired > 0 ? 100.0 * stats.shots_hit / stats.shots_fired : 0.0;
    report_.landings = stats.landed_left + stats.landed_right;
    report_.aircraft_spawned = stats.aircraft_spawned;
    report_.aircraft_destroyed = stats.aircraft_destroyed;
    report_.paratroopers_destroyed = stats.paratroopers_destroyed;
    // A turret lost during the clear-out leaves part of one behind; only a win reports it.
    // battle_seconds keeps that time.
    if (!report_.won) report_.clear_out_seconds = 0.0;
    // A battle that ended before sampling began has no seconds to divide by and reports 0.
    report_.mean_threats = threat_seconds_ > 0.0 ? threat_sum_ / threat_seconds_ : 0.0;
    report_.empty_sky_percent = threat_seconds_ > 0.0 ? 100.0 * empty_seconds_ / threat_seconds_ : 0.0;
    report_.early_empty_sky_percent = early_seconds_ > 0.0 ? 100.0 * early_empty_seconds_ / early_seconds_ : 0.0;
}

double BattleMonitor::result_shown_seconds(const engine::SceneTree& tree) {
    const auto* battle = dynamic_cast<const BattleController*>(tree.current_scene());
    if (battle == nullptr || battle->result_overlay_shown_at < 0.0) return -1.0;
    return tree.time() - battle->result_overlay_shown_at;
}

}  // namespace skyrend
