#pragma once
// The small text readers game.ini's list values need: items split at a separator with blanks
// trimmed and empty items dropped, and numbers read the forgiving way (a text that is not a
// number reads as 0).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend {

/// `text` without blanks (spaces, tabs, line breaks) at either end.
std::string trim(std::string_view text);
/// The trimmed, non-empty items of `text` between `separator`s.
std::vector<std::string> split_list(std::string_view text, char separator);
/// The number `text` starts with (after blanks); 0 when it starts with none.
double parse_real(std::string_view text);
/// The whole number `text` starts with (after blanks); 0 when it starts with none.
std::int64_t parse_int(std::string_view text);

}  // namespace skyrend
