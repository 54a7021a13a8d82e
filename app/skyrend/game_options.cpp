/*
 * Separates the game's own options from the rest of the command line. One pass checks each known
 * option together with its value and sets unknown arguments aside in their order; the combinations
 * are checked after it. The first problem ends the parse with a message, and the caller's
 * arguments are replaced only on success.
 */
#include "app/skyrend/game_options.h"

#include <charconv>

#include "game/autopilot/autopilot_skills.h"
#include "game/daily/daily_date.h"
#include "game/systems/menu_layout.h"

std::variant<GameOptions, GameOptionsError> take_game_options(std::vector<std::string>& args) {
    GameOptions o;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tells only that another argument follows; whether it is a usable value is for each
        // branch to check. When an option is given twice, the later value wins.
        const bool has_value = i + 1 < args.size();
        if (a == "--autoplay") {
            if (!has_value || skyrend::find_autopilot_plan(args[i + 1]) == nullptr)
                return GameOptionsError{"--autoplay needs a skill: novice, average or expert (or idle, sweep)"};
            o.autoplay = args[++i];
        } else if (a == "--location") {
            int n = 0;
            const std::string v = has_value ? args[i + 1] : "";
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // The whole text must be a number: "3x" stops before the end, an empty or too large
            // value sets ec, and "0" or "-2" fails the lower bound. The upper bound is not checked
            // here, as it depends on the campaign's size.
            if (!has_value || ec != std::errc() || ptr != v.data() + v.size() || n < 1)
                return GameOptionsError{"--location needs a location number from 1"};
            o.location = n;
            ++i;
        } else if (a == "--difficulty") {
            const auto difficulty = has_value ? skyrend::parse_difficulty(args[i + 1]) : std::nullopt;
            if (!difficulty) return GameOptionsError{"--difficulty needs normal or relaxed"};
            o.difficulty = difficulty;
            ++i;
        } else if (a == "--replay") {
            if (!has_value || args[i + 1].empty()) return GameOptionsError{"--replay needs a replay file"};
            o.replay = args[++i];
        } else if (a == "--daily") {
            // The day is parsed only to check it; the text itself is stored, and whoever uses it
            // parses it again.
            if (!has_value || !skyrend::parse_daily_date(args[i + 1]))
                return GameOptionsError{"--daily needs a day as YYYY-MM-DD"};
            o.daily = args[++i];
        } else if (a == "--menu-layout") {
            if (!has_value || !skyrend::MenuLayout::parse(args[i + 1]))
                return GameOptionsError{"--menu-layout needs a layout: desktop or phone"};
            o.menu_layout = args[++i];
        } else if (a == "--battle-report") {
            if (!has_value || args[i + 1].empty()) return GameOptionsError{"--battle-report needs a file name"};
            o.battle_report = args[++i];
        } else {
            rest.push_back(a);
        }
    }
    // Checked after the loop, so the order of the options doesn't matter. --battle-report and
    // --menu-layout may still go with a replay.
    if (!o.replay.empty() && (!o.autoplay.empty() || o.location || o.difficulty || !o.daily.empty()))
        return GameOptionsError{"--replay plays a recorded battle: it takes no --autoplay, --location, --difficulty or --daily"};
    // --autoplay is not refused here, so the autopilot can fight a daily battle.
    if (!o.daily.empty() && (o.location || o.difficulty))
        return GameOptionsError{"--daily fights the day's own battle: it takes no --location or --difficulty"};
    // For example, "--location 3 --scene Demo" leaves "--scene Demo" for the engine's parser.
    args = std::move(rest);
    return o;
}

// The skill, difficulty and layout names are written out by hand here and in the error messages
// above, so a new name has to be added in both.
std::string game_options_help() {
    return "  --autoplay SKILL      the autopilot plays the battle: novice, average or expert\n"
           "                        (idle and sweep are the balance tool's fixed strategies);\n"
           "                        starts on the battle and quits when it ends\n"
           "  --location N          fight location N (the battle's scene, Main)\n"
           "  --difficulty NAME     fight at normal or relaxed (options.cfg keeps its own)\n"
           "  --daily YYYY-MM-DD    fight that day's daily challenge (the battle's scene, DailyBattle)\n"
           "  --battle-report FILE  write what the battle came to (INI text) when it ends\n"
           "  --menu-layout NAME    lay the menus out for a desktop or a phone (else: for this device)\n"
           "  --replay FILE         watch a recorded battle (save://replays/); headless, it plays\n"
           "                        it through, says whether it played as recorded, and quits\n";
}
