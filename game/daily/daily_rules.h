#pragma once
// What the daily challenge of one day is: its seed, its location (the scenery and that
// location's own balance) and its modifiers, all picked from the date and game.ini's `[daily]`
// table with whole-number arithmetic, so every build and every player gets the same battle.
//
// A modifier is a section `[daily_NAME]`: `label` is what the main menu says ("Only bombers"),
// and each other key "SECTION.KEY" gives the value that game.ini key takes in the battle
// ("location.KEY" stands for the day's location section). Modifiers that set the same key are
// never picked together.
//
//   const DailyBattle battle = daily_battle_for(DailyClock::today());
//   GameConfig::set_override_layer(DAILY_OVERRIDE_LAYER, battle.overrides);
//   CampaignState::selected_location = battle.location;
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ini/ini_text.h"
#include "game/daily/daily_date.h"

namespace skyrend {

/// The name of the daily challenge's layer of game.ini values.
inline constexpr const char* DAILY_OVERRIDE_LAYER = "daily";

struct DailyModifier {
    std::string name;   ///< the section's name after "daily_" ("bombers_only")
    std::string label;  ///< in plain words, for the menu ("Only bombers")
};

struct DailyBattle {
    DailyDate date;
    std::uint64_t seed = 0;
    int location = 1;
    std::vector<DailyModifier> modifiers;  ///< in the order picked
    engine::IniFile overrides;             ///< every modifier's keys, sections resolved

    /// The modifiers' labels joined with ", " ("Only bombers, A longer battle"); "No modifiers".
    std::string modifiers_text() const;
};

/// The day's battle from game.ini as loaded now. A modifier named in `[daily] modifiers` without
/// a section, or a key that names no "SECTION.KEY", is left out with a warning.
DailyBattle daily_battle_for(DailyDate date);

}  // namespace skyrend
