#pragma once
// The arithmetic of a won battle's bonuses: the four measures (accuracy, homeland, airspace,
// hull) as whole percentages, the tier each one reaches from game.ini's `[scoring]` tables, the
// bonus each tier adds as a percentage of the points won, and the names the summary shows for
// score keys. No state; the tiers are read from game.ini at each call.
//
//   const BonusMeasure m = accuracy_measure(17, 18);                  // 95
//   const BonusTier tier = read_bonus_tier(BonusCategory::accuracy, m);  // 20, "Sharpshooter"
//   const int bonus = bonus_amount(500, tier.percent);                // 100
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace skyrend {

/// The four categories of a victory bonus, in the order the statistics record lists them.
enum class BonusCategory { accuracy, homeland, airspace, hull };

/// A category's measure: a whole percentage, and whether there was anything to measure.
struct BonusMeasure {
    int percent = 0;
    bool measurable = true;  ///< false: the tier is the one below all tiers, whatever the percent
};

/// A tier: its bonus percent (0 below all tiers) and its name.
struct BonusTier {
    int percent = 0;
    std::string name;
};

/// Minimums of the five tiers, highest first; a measure takes the first it reaches.
inline constexpr std::array<int, 5> BONUS_TIER_MINIMUMS = {100, 95, 90, 85, 80};

/// The six score keys with display names, in the order the statistics record lists them.
inline constexpr std::array<std::string_view, 6> DISPLAYED_SCORE_KEYS = {
    "helicopter", "paratrooper", "bomber", "bomber_bomb", "drone", "drone_bullet"};

/// "accuracy", "homeland", "airspace" or "hull": the prefix of the category's game.ini keys.
std::string_view bonus_category_key(BonusCategory category);
/// "Accuracy", "Homeland", "Airspace" or "Hull": the name the summary shows.
std::string_view bonus_category_title(BonusCategory category);

/// Hits × 100 / shots, rounded up; no shot fired gives 100 with nothing to measure.
BonusMeasure accuracy_measure(int shots_hit, int shots_fired);
/// Destroyed × 100 / (destroyed + landed), rounded down; none of either gives 0, nothing to measure.
BonusMeasure homeland_measure(int paratroopers_destroyed, int paratroopers_landed);
/// Destroyed × 100 / spawned, rounded down; no aircraft gives 0, nothing to measure.
BonusMeasure airspace_measure(int aircraft_destroyed, int aircraft_spawned);
/// Health ratio (0 to 1) × 100, rounded down; no ratio on offer gives 0.
BonusMeasure hull_measure(std::optional<double> health_ratio);

/// The minimum of the tier a measure reaches; none below all tiers or with nothing to measure.
std::optional<int> bonus_tier_minimum(const BonusMeasure& measure);
/// The tier's bonus percent from `[scoring] <category>_tier_<minimum>_percent`; 0 below all tiers.
int read_bonus_tier_percent(BonusCategory category, const BonusMeasure& measure);
/// The tier's percent and name from `[scoring]` (the below-all name when no tier is reached).
BonusTier read_bonus_tier(BonusCategory category, const BonusMeasure& measure);

/// base × percent / 100 rounded to the nearest whole number, halves away from zero; 0 when the
/// percent is 0 or less.
int bonus_amount(int base_enemy_score, int percent);

/// The summary's name for a score key: the fixed name of the six known keys, else the key with
/// underscores as blanks and each word capitalised ("heavy_bomber" → "Heavy Bomber").
std::string score_key_display_name(std::string_view score_key);

}  // namespace skyrend
