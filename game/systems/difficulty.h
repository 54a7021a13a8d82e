#pragma once
// How hard a battle is. NORMAL is the game as tuned; RELAXED is gentler through the keys of
// game.ini's [relaxed] section (config_overrides.h), keeps its bests apart (relaxed_scores.h)
// and sends nothing to the online board.
//
//   ScopedConfigOverrides overrides(DIFFICULTY_OVERRIDE_LAYER, difficulty_override_sections(Difficulty::relaxed));
//   if (difficulty_is_ranked(battle.difficulty)) queue_online();
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend {

enum class Difficulty { normal, relaxed };

/// The name of the game configuration's override layer a battle's difficulty fills.
inline constexpr std::string_view DIFFICULTY_OVERRIDE_LAYER = "difficulty";

/// The name kept in files and replays: "normal" or "relaxed".
const char* difficulty_name(Difficulty difficulty);
/// The name as the screens show it: "NORMAL" or "RELAXED".
const char* difficulty_label(Difficulty difficulty);
/// The difficulty of a kept name (case as written); nothing for an unknown one.
std::optional<Difficulty> parse_difficulty(std::string_view name);
/// The game.ini sections whose "section.key" entries override the file for a battle at it.
std::vector<std::string> difficulty_override_sections(Difficulty difficulty);
/// Whether its results count for the normal bests and the online board (NORMAL only).
inline bool difficulty_is_ranked(Difficulty difficulty) { return difficulty == Difficulty::normal; }

}  // namespace skyrend
