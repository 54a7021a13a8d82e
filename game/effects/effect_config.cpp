/*
 * Text helpers that scan string views and copy just the results, so the caller's buffer need not
 * outlive the call.
 */
#include "game/effects/effect_config.h"

namespace skyrend {

std::string trim_text(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::vector<std::string> split_config_list(std::string_view list) {
    std::vector<std::string> entries;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // For the last entry comma is npos and substr takes the rest; "a,,b" gives "a" and "b".
        const std::string_view entry = list.substr(0, comma);
        if (!entry.empty()) entries.emplace_back(entry);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return entries;
}

}  // namespace skyrend
