#pragma once
// The daily challenge's battle, scene `DailyBattle`: today's battle (UTC) with the day's seed,
// location and modifiers laid over game.ini, fought as often as the player likes. It counts for
// the day it was started on, even when it ends after midnight; it frees nothing and changes no
// campaign score. Its end goes to DailyStore (best of the day, streak) and, when it is the day's
// best, into the leaderboard queue with its replay; its result screen names the day, the best
// and the streak, and the player's rank once the service tells it (nothing when offline).
//
// The battle scene's builder calls it around every battle, so a campaign battle after a daily
// one (or a watched daily replay) always gets the right rules:
//
//   DailyChallenge::prepare_battle(daily);   // before anything is built: rules and seed, or none
//   ... build the battle ...
//   DailyChallenge::attach(battle);          // a daily battle: its end and its result screen
#include <optional>
#include <string>

#include "game/daily/daily_rules.h"
#include "game/replay/replay_file.h"

namespace skyrend {

class BattleController;

class DailyChallenge {
public:
    static constexpr const char* SCENE_NAME = "DailyBattle";

    /// The day a daily battle started now would count for: the clock's, or the developer's
    /// `--daily DATE`.
    static DailyDate today();
    /// Today's battle as game.ini lays it out now.
    static DailyBattle todays_battle() { return daily_battle_for(today()); }
    /// Fights the daily battle of `date` instead of the clock's (the --daily option); nothing
    /// restores the clock.
    static void set_date(std::optional<DailyDate> date);

    /// Before a battle is built. `daily`: today's rules over game.ini, its location selected and
    /// its seed handed to the recording. Otherwise a watched daily replay gets its own day's
    /// rules, and any other battle none.
    static void prepare_battle(bool daily);
    /// Once the battle is built: a daily one counts for no campaign and reports its end.
    static void attach(BattleController& battle);
    /// The daily battle being fought (set by prepare_battle(true) until the next battle).
    static const DailyBattle* current();

    /// Why a replay marked as a daily battle is not that day's battle (its seed or location
    /// differ, or its date is no date); nothing for a replay that is, or is not marked.
    static std::optional<std::string> why_not_that_day(const ReplayHeader& header);

    /// Forgets everything (tests).
    static void reset();
};

}  // namespace skyrend
