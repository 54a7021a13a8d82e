/*
 * Turns a difficulty into its stored name, its screen label and its override sections, and a
 * stored name back into a difficulty.
 */
#include "game/systems/difficulty.h"

namespace skyrend {

const char* difficulty_name(Difficulty difficulty) {
    return difficulty == Difficulty::relaxed ? "relaxed" : "normal";
}

const char* difficulty_label(Difficulty difficulty) {
    return difficulty == Difficulty::relaxed ? "RELAXED" : "NORMAL";
}

std::optional<Difficulty> parse_difficulty(std::string_view name) {
    if (name == "normal") return Difficulty::normal;
    if (name == "relaxed") return Difficulty::relaxed;
    return std::nullopt;
}

std::vector<std::string> difficulty_override_sections(Difficulty difficulty) {
    if (difficulty == Difficulty::relaxed) return {"relaxed"};
    // NORMAL lays nothing over game.ini, so the file's values hold.
    return {};
}

}  // namespace skyrend
