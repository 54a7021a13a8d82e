/*
 * Condenses battle outcomes into cells, one per location and strategy that was played, and
 * presents them as a text table, a CSV and a list of pacing targets. gather_cells does the
 * averaging; the two formatters and check_targets work from its cells and see no single battle.
 * They share a few expectations: cells of a location stand together, a cell with runs at 0 holds
 * just failures, and percentages run from 0 to 100. spread_of supplies the averages, and find_cell
 * picks the cells that many of the targets ask about.
 */
#include "app/balance/balance_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// Mean, extremes and sample standard deviation. The squares are divided by n - 1, so 10 and 14
// give a mean of 12 and a deviation of sqrt(8), about 2.83. One value leaves sd at its default,
// since n - 1 would be zero. No values return the default Spread, because min_element would then
// have no element to point at.
Spread spread_of(const std::vector<double>& values) {
    Spread s;
    if (values.empty()) return s;
    double sum = 0.0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    if (values.size() > 1) {
        double sq = 0.0;
        for (double v : values) sq += (v - s.mean) * (v - s.mean);
        s.sd = std::sqrt(sq / static_cast<double>(values.size() - 1));
    }
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    return s;
}

double mean_of(const std::vector<double>& values) { return spread_of(values).mean; }

// Text beyond 511 characters is cut off. A std::string has to be passed as c_str(), because the
// arguments go straight on to snprintf.
std::string printf_string(const char* format, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Skips cells without a finished battle, so a target is left out instead of judged on empty
// averages. The pointer leads into cells and holds as long as that vector is not changed.
const BalanceCell* find_cell(const std::vector<BalanceCell>& cells, int location, const std::string& strategy) {
    for (const BalanceCell& c : cells)
        if (c.location == location && c.strategy == strategy && c.runs > 0) return &c;
    return nullptr;
}

}  // namespace

// Goes through the outcomes once for each pair of location and strategy, so the cells come out in
// the order of those two lists, grouped by location. The work grows with pairs times outcomes.
std::vector<BalanceCell> gather_cells(const std::vector<BattleOutcome>& outcomes, const std::vector<int>& locations,
                                      const std::vector<std::string>& strategies,
                                      const std::vector<std::string>& location_names) {
    std::vector<BalanceCell> cells;
    for (std::size_t li = 0; li < locations.size(); ++li) {
        for (const std::string& strategy : strategies) {
            BalanceCell cell;
            cell.location = locations[li];
            cell.location_name = li < location_names.size() ? location_names[li] : "";
            cell.strategy = strategy;
            std::vector<double> score, hull, accuracy, landings, length, clear, threats, empty, best, early_empty;
            int wins = 0, tiers = 0;
            for (const BattleOutcome& o : outcomes) {
                if (o.job.location != cell.location || o.job.strategy != strategy) continue;
                if (!o.report) {
                    // A failed battle is counted but adds to no average, so failures do not lower
                    // the win rate.
                    ++cell.failed;
                    continue;
                }
                const skyrend::BattleReport& r = *o.report;
                ++cell.runs;
                if (r.won) {
                    // The clear-out is collected from won battles alone, so its mean is over wins
                    // and not over runs.
                    ++wins;
                    clear.push_back(r.clear_out_seconds);
                }
                if (r.streak_calls > 0) ++tiers;
                score.push_back(static_cast<double>(r.final_score));
                hull.push_back(r.hull_percent);
                accuracy.push_back(r.accuracy_percent);
                landings.push_back(r.landings);
                length.push_back(r.battle_seconds);
                threats.push_back(r.mean_threats);
                empty.push_back(r.empty_sky_percent);
                best.push_back(r.best_streak);
                early_empty.push_back(r.early_empty_sky_percent);
                // These two keep the highest value of the cell and not a mean, because
                // check_targets holds them to limits meant for single battles.
                cell.first_enemy_max_seconds = std::max(cell.first_enemy_max_seconds, r.first_enemy_seconds);
                cell.max_height_cluster = std::max(cell.max_height_cluster, r.max_height_cluster);
            }
            if (cell.runs == 0 && cell.failed == 0) continue;  // not played here
            // The guard avoids dividing by zero when every battle failed. 27 wins in 40 runs give
            // 67.5.
            if (cell.runs > 0) {
                const double n = cell.runs;
                cell.win_percent = 100.0 * wins / n;
                cell.streak_tier_percent = 100.0 * tiers / n;
            }
            cell.score = spread_of(score);
            cell.hull_percent = mean_of(hull);
            cell.accuracy_percent = mean_of(accuracy);
            cell.landings = mean_of(landings);
            cell.battle_seconds = mean_of(length);
            cell.clear_out_seconds = mean_of(clear);
            cell.threats = mean_of(threats);
            cell.empty_sky_percent = mean_of(empty);
            cell.best_streak = mean_of(best);
            cell.early_empty_sky_percent = mean_of(early_empty);
            cells.push_back(cell);
        }
    }
    return cells;
}

std::string format_table(const std::vector<BalanceCell>& cells) {
    std::string out;
    int location = -1;
    for (const BalanceCell& c : cells) {
        // A change of location starts a new block with its own heading, so this needs the cells
        // grouped, as gather_cells leaves them.
        if (c.location != location) {
            location = c.location;
            out += printf_string("\nLocation %d  %s\n", c.location, c.location_name.c_str());
            out += "  strategy  runs   win%   score mean ±    sd   hull%   acc%  landed  length s  clear s"
                   "  threats  empty%  tier%  streak  first s  empty5%  line\n";
        }
        out += printf_string("  %-8s %5d %6.1f %12.0f %6.0f %7.1f %6.1f %7.1f %9.1f %8.1f %8.2f %7.1f %6.1f %7.1f"
                             " %8.1f %8.1f %5d%s\n",
                             c.strategy.c_str(), c.runs, c.win_percent, c.score.mean, c.score.sd, c.hull_percent,
                             c.accuracy_percent, c.landings, c.battle_seconds, c.clear_out_seconds, c.threats,
                             c.empty_sky_percent, c.streak_tier_percent, c.best_streak, c.first_enemy_max_seconds,
                             c.early_empty_sky_percent, c.max_height_cluster,
                             c.failed > 0 ? printf_string("  (%d failed)", c.failed).c_str() : "");
    }
    return out;
}

std::string format_csv(const std::vector<BalanceCell>& cells) {
    std::string out =
        "location,location_name,strategy,runs,failed,win_percent,score_mean,score_sd,score_min,score_max,"
        "hull_percent,accuracy_percent,landings,battle_seconds,clear_out_seconds,threats,empty_sky_percent,"
        "streak_tier_percent,best_streak,first_enemy_max_seconds,early_empty_sky_percent,max_height_cluster\n";
    for (const BalanceCell& c : cells) {
        std::string name = c.location_name;
        // The name stands in double quotes in the CSV, so a quote inside it would end the field
        // early.
        std::replace(name.begin(), name.end(), '"', '\'');
        out += printf_string("%d,\"%s\",%s,%d,%d,%.1f,%.1f,%.1f,%.0f,%.0f,%.1f,%.1f,%.2f,%.1f,%.2f,%.2f,%.1f,%.1f,%.2f,"
                             "%.2f,%.1f,%d\n",
                             c.location, name.c_str(), c.strategy.c_str(), c.runs, c.failed, c.win_percent,
                             c.score.mean, c.score.sd, c.score.min, c.score.max, c.hull_percent, c.accuracy_percent,
                             c.landings, c.battle_seconds, c.clear_out_seconds, c.threats, c.empty_sky_percent,
                             c.streak_tier_percent, c.best_streak, c.first_enemy_max_seconds,
                             c.early_empty_sky_percent, c.max_height_cluster);
    }
    return out;
}

// Builds the list of targets in a fixed order; an entry carries its text with the measured value
// and whether it is met. A target that looks up a missing cell adds no entry, so a run over a few
// locations or strategies is not marked down for what it did not play.
std::vector<TargetCheck> check_targets(const std::vector<BalanceCell>& cells, bool relaxed) {
    std::vector<TargetCheck> checks;
    auto at_least = [&](int location, const char* strategy, double percent) {
        if (const BalanceCell* c = find_cell(cells, location, strategy))
            checks.push_back({printf_string("location %d: %s wins >= %.0f%% (%.1f%%)", location, strategy, percent,
                                            c->win_percent),
                              c->win_percent >= percent});
    };
    // what is plain text and is not tied to percent, so the two must be changed together.
    auto at_most = [&](int location, const char* strategy, double percent, const char* what) {
        if (const BalanceCell* c = find_cell(cells, location, strategy))
            checks.push_back({printf_string("location %d: %s %s (wins %.1f%%)", location, strategy, what,
                                            c->win_percent),
                              c->win_percent <= percent});
    };
    at_least(1, "novice", 60.0);
    at_least(1, "average", 90.0);
    // With a limit of 0.0 a single win of idle or sweep misses the target.
    at_most(1, "idle", 0.0, "loses");
    at_most(1, "sweep", 0.0, "loses");

    std::vector<int> locations;
    for (const BalanceCell& c : cells)
        if (std::find(locations.begin(), locations.end(), c.location) == locations.end()) locations.push_back(c.location);
    std::sort(locations.begin(), locations.end());
    // The targets for the final stretch apply when the highest location played is 10 or more.
    // relaxed turns the one for average around: at least 50 instead of at most 35 percent.
    const int last = locations.empty() ? 0 : locations.back();
    if (last >= 10) {
        at_least(last, "expert", 50.0);
        if (relaxed) at_least(last, "average", 50.0);
        else at_most(last, "average", 35.0, "wins <= 35%");
    }

    // Falling location by location: a rise within the noise of 40 seeds (two cells at 50 %
    // differ by 11 points as one standard deviation) is allowed; a drop of more than a third of
    // the scale between neighbours is a cliff.
    constexpr double NOISE = 10.0, CLIFF = 35.0;
    // Compares a location with the previous one that this strategy played, so gaps in the list are
    // bridged. Win rates of 90, 70, 75 and 30 give a largest rise of 5 and a largest drop of 45:
    // the rise is within NOISE, but the drop is above CLIFF, so the target is missed.
    for (const char* strategy : {"novice", "average", "expert"}) {
        double worst_rise = 0.0, worst_drop = 0.0;
        int rise_at = 0, drop_at = 0, seen = 0;
        const BalanceCell* previous = nullptr;
        for (int location : locations) {
            const BalanceCell* c = find_cell(cells, location, strategy);
            if (c == nullptr) continue;
            ++seen;
            if (previous != nullptr) {
                const double change = c->win_percent - previous->win_percent;
                if (change > worst_rise) worst_rise = change, rise_at = location;
                if (-change > worst_drop) worst_drop = -change, drop_at = location;
            }
            previous = c;
        }
        // One location has no neighbour to compare with.
        if (seen < 2) continue;
        checks.push_back({printf_string("%s: win rate falls by location (largest rise %.1f at %d, largest drop %.1f "
                                        "at %d)",
                                        strategy, worst_rise, rise_at, worst_drop, drop_at),
                          worst_rise <= NOISE && worst_drop <= CLIFF});
    }

    for (int location : locations) {
        if (location < 3) continue;
        if (const BalanceCell* c = find_cell(cells, location, "average"))
            checks.push_back({printf_string("location %d: >= 2 threats in the sky after 20 s (average player: %.2f)",
                                            location, c->threats),
                              c->threats >= 2.0});
    }
    // Pacing from the first second: an aircraft soon after DEFEND!, a sky that is seldom empty
    // for the average player, and no closing line of aircraft at one height.
    constexpr double FIRST_ENEMY_SECONDS = 3.0, EARLY_EMPTY_PERCENT = 8.0;
    constexpr int HEIGHT_LINE = 3;
    double slowest_first = 0.0;
    int slowest_first_at = 0, tightest_line = 0, tightest_line_at = 0;
    for (const BalanceCell& c : cells) {
        // Fixed strategies are left out: these targets concern the three skills.
        if (c.strategy != "novice" && c.strategy != "average" && c.strategy != "expert") continue;
        if (c.first_enemy_max_seconds > slowest_first) slowest_first = c.first_enemy_max_seconds, slowest_first_at = c.location;
        if (c.max_height_cluster > tightest_line) tightest_line = c.max_height_cluster, tightest_line_at = c.location;
    }
    if (!locations.empty()) {
        checks.push_back({printf_string("first aircraft within %.0f s of DEFEND! in every battle (slowest %.1f s, at %d)",
                                        FIRST_ENEMY_SECONDS, slowest_first, slowest_first_at),
                          slowest_first <= FIRST_ENEMY_SECONDS});
        checks.push_back({printf_string("at most %d aircraft within 40 px of one height (most %d, at %d)", HEIGHT_LINE,
                                        tightest_line, tightest_line_at),
                          tightest_line <= HEIGHT_LINE});
    }
    for (int location : locations) {
        if (const BalanceCell* c = find_cell(cells, location, "average"))
            checks.push_back({printf_string("location %d: empty sky after the first 5 s <= %.0f%% (average player: %.1f%%)",
                                            location, EARLY_EMPTY_PERCENT, c->early_empty_sky_percent),
                              c->early_empty_sky_percent <= EARLY_EMPTY_PERCENT});
    }
    // The clear-out over every won battle of the three skills.
    double clear_sum = 0.0, clear_weight = 0.0;
    // Weights a cell's mean by its wins, which runs times win_percent gives back: 40 runs at 75
    // percent are 30 wins. Ten wins at 4 s and thirty at 8 s average 7 s, where a plain mean of
    // the two cells would say 6.
    for (const BalanceCell& c : cells) {
        if (c.strategy != "novice" && c.strategy != "average" && c.strategy != "expert") continue;
        const double wins = c.runs * c.win_percent / 100.0;
        clear_sum += c.clear_out_seconds * wins;
        clear_weight += wins;
    }
    // Without a single win there is no average to judge, and the target is left out.
    if (clear_weight > 0.0)
        checks.push_back({printf_string("clear-out after 00:00 <= 6 s on average (%.2f s)", clear_sum / clear_weight),
                          clear_sum / clear_weight <= 6.0});
    return checks;
}
