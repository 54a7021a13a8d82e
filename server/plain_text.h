#pragma once
// Plain-text helpers of the service's settings: whole files, blanks, lists and whole numbers.
// (server.ini and a pack's game.ini are read by the engine's INI reader, engine/ini/ini_text.h.)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend::server {

/// Reads a whole file into `out`; false when it cannot be opened or read.
[[nodiscard]] bool read_whole_file(const std::string& path, std::string& out);

/// Surrounding blanks (spaces, tabs, CR, LF) removed.
std::string_view trim_blanks(std::string_view text);

/// The items of a list written one a line or separated by commas: blanks around each removed,
/// empty items and lines starting with '#' skipped.
std::vector<std::string> split_list(std::string_view text);

/// A decimal whole number with an optional sign and nothing else; nothing otherwise.
std::optional<std::int64_t> parse_integer(std::string_view text);

}  // namespace skyrend::server
