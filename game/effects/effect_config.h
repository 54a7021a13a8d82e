#pragma once
// Small readers for the effects' configured texts.
#include <string>
#include <string_view>
#include <vector>

namespace skyrend {

/// The text without blanks (spaces, tabs, line breaks) at either end.
std::string trim_text(std::string_view text);

/// A comma-separated list split at its commas, empty entries skipped; entries are not trimmed.
std::vector<std::string> split_config_list(std::string_view list);

}  // namespace skyrend
