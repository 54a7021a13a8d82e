#pragma once
// The game's own options beside the engine's developer options: the autopilot, the location and
// difficulty a battle is fought at, and where a battle's report goes.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/systems/difficulty.h"

struct GameOptions {
    std::string autoplay;          ///< a plan name ("novice", "average", "expert", "idle", "sweep")
    std::optional<int> location;   ///< fight this location (from 1)
    std::string battle_report;     ///< write the battle's report here when it ends
    std::string replay;            ///< watch this recorded battle
    std::string daily;             ///< fight the daily challenge of this day ("YYYY-MM-DD")
    std::string menu_layout;       ///< "desktop" or "phone"; empty: the device's own
    std::optional<skyrend::Difficulty> difficulty;  ///< fight at this, leaving options.cfg as it is
};

struct GameOptionsError {
    std::string message;
};

/// Takes the game's options out of `args` (the rest stays for the engine's parser).
[[nodiscard]] std::variant<GameOptions, GameOptionsError> take_game_options(std::vector<std::string>& args);

/// The --help lines of the game's options.
std::string game_options_help();
