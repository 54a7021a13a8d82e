/*
 * Turns battle counts into whole percentages, ranks them and reads what a rank pays and is called.
 * A measure built by one of the measure functions goes through tier_index, which the tier readers
 * share, so minimum, percent and name agree on the tier. Config lookups use keys built from the
 * category and the tier's minimum, with the tables below as defaults. The percent read there is
 * then turned into points by bonus_amount.
 */
#include "game/battle/battle_summary_bonuses.h"

#include <cctype>
#include <cmath>

#include "game/systems/game_config.h"

namespace skyrend {

namespace {

// Runs parallel to BONUS_TIER_MINIMUMS: index 0 (minimum 100) defaults to 25, index 4 (minimum 80)
// to 5.
constexpr std::array<int, 5> DEFAULT_TIER_PERCENTS = {25, 20, 15, 10, 5};

struct CategoryNames {
    std::string_view key;
    std::string_view title;
    std::array<std::string_view, 5> tiers;  ///< by BONUS_TIER_MINIMUMS
    std::string_view below;
};

// The order must match BonusCategory, because names_of uses the enum value as the index.
constexpr std::array<CategoryNames, 4> CATEGORY_NAMES = {{
    {"accuracy", "Accuracy", {"Deadeye", "Sharpshooter", "Crack Shot", "Sure Shot", "Marksman"}, "Rookie"},
    {"homeland", "Homeland", {"Impenetrable", "Ironclad", "Fortified", "Guarded", "Holding"}, "Overrun"},
    {"airspace", "Airspace", {"Airtight", "Dominant", "Commanding", "Superior", "Contested"}, "Overflown"},
    {"hull", "Hull", {"Flawless", "Pristine", "Grazed", "Scarred", "Dented"}, "Battered"},
}};

const CategoryNames& names_of(BonusCategory category) { return CATEGORY_NAMES[static_cast<std::size_t>(category)]; }

// Minimums fall, so the first match is the highest tier: 92 misses 100 and 95 and stops at index
// 2. The flag is tested first, so an unmeasurable 100 earns nothing.
std::optional<std::size_t> tier_index(const BonusMeasure& measure) {
    if (!measure.measurable) return std::nullopt;
    for (std::size_t i = 0; i < BONUS_TIER_MINIMUMS.size(); ++i)
        if (measure.percent >= BONUS_TIER_MINIMUMS[i]) return i;
    return std::nullopt;
}

// The key holds the minimum, not the index: accuracy at index 1 with "percent" gives
// accuracy_tier_95_percent. Changing a minimum therefore changes the keys read.
std::string tier_key(BonusCategory category, std::size_t index, std::string_view what) {
    return std::string(names_of(category).key) + "_tier_" + std::to_string(BONUS_TIER_MINIMUMS[index]) + "_" +
           std::string(what);
}

int read_percent(BonusCategory category, std::size_t index) {
    return static_cast<int>(GameConfig::bounded_int_value("scoring", tier_key(category, index, "percent"),
                                                          DEFAULT_TIER_PERCENTS[index], 0, MAX_BONUS_PERCENT));
}

}  // namespace

std::string_view bonus_category_key(BonusCategory category) { return names_of(category).key; }
std::string_view bonus_category_title(BonusCategory category) { return names_of(category).title; }

BonusMeasure accuracy_measure(int shots_hit, int shots_fired) {
    if (shots_fired <= 0) return {100, false};
    // Rounding up favours the player: 17 of 18 is 94.4 and counts as 95.
    return {static_cast<int>(std::ceil(static_cast<double>(shots_hit) * 100.0 / shots_fired)), true};
}

BonusMeasure homeland_measure(int paratroopers_destroyed, int paratroopers_landed) {
    const int total = paratroopers_destroyed + paratroopers_landed;
    if (total <= 0) return {0, false};
    // Rounding down keeps the top tier for a clean sheet: 999 of 1000 is 99.9 and counts as 99.
    return {static_cast<int>(std::floor(static_cast<double>(paratroopers_destroyed) * 100.0 / total)), true};
}

BonusMeasure airspace_measure(int aircraft_destroyed, int aircraft_spawned) {
    if (aircraft_spawned <= 0) return {0, false};
    return {static_cast<int>(std::floor(static_cast<double>(aircraft_destroyed) * 100.0 / aircraft_spawned)), true};
}

BonusMeasure hull_measure(std::optional<double> health_ratio) {
    if (!health_ratio) return {0, true};
    return {static_cast<int>(std::floor(*health_ratio * 100.0)), true};
}

std::optional<int> bonus_tier_minimum(const BonusMeasure& measure) {
    if (const auto i = tier_index(measure)) return BONUS_TIER_MINIMUMS[*i];
    return std::nullopt;
}

int read_bonus_tier_percent(BonusCategory category, const BonusMeasure& measure) {
    const auto i = tier_index(measure);
    return i ? read_percent(category, *i) : 0;
}

BonusTier read_bonus_tier(BonusCategory category, const BonusMeasure& measure) {
    const CategoryNames& names = names_of(category);
    const auto i = tier_index(measure);
    if (!i)
        return {0, GameConfig::text_value("scoring", std::string(names.key) + "_tier_below_name", names.below)};
    return {read_percent(category, *i), GameConfig::text_value("scoring", tier_key(category, *i, "name"), names.tiers[*i])};
}

int bonus_amount(int base_enemy_score, int percent) {
    if (percent <= 0) return 0;
    // The product is formed in double, so it cannot overflow int; 333 at 15 percent is 49.95 and
    // gives 50.
    return saturated_score(std::llround(static_cast<double>(base_enemy_score) * percent / 100.0));
}

std::string score_key_display_name(std::string_view score_key) {
    static constexpr std::array<std::string_view, 6> NAMES = {"Helicopter", "Paratrooper", "Bomber",
                                                              "Bomber Bomb", "Drone", "Drone Bullet"};
    for (std::size_t i = 0; i < DISPLAYED_SCORE_KEYS.size(); ++i)
        if (DISPLAYED_SCORE_KEYS[i] == score_key) return std::string(NAMES[i]);
    std::string out;
    bool word_start = true;
    // A separator only marks a word start, and the blank is written with the next letter, so
    // "_heavy__bomber_" gives "Heavy Bomber" without stray blanks.
    for (const char c : score_key) {
        if (c == '_' || c == ' ') {
            word_start = true;
            continue;
        }
        // toupper and tolower are undefined for negative char values, hence the cast.
        const auto u = static_cast<unsigned char>(c);
        if (word_start && !out.empty()) out += ' ';
        out += static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
        word_start = false;
    }
    return out;
}

}  // namespace skyrend
