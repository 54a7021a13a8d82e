/*
 * Turns settings text into lists, numbers and whole strings. split_list relies on trim_blanks for
 * both its lines and its items, while parse_integer and read_whole_file report bad input through
 * their return value.
 */
#include "server/plain_text.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace skyrend::server {

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Cuts lines first, then commas: "a, b,,\n# c\nd" gives a, b and d. A '#' counts only at the start
// of a trimmed line, so "a, #b" keeps "#b".
std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        while (!line.empty()) {
            const std::size_t comma = line.find(',');
            const std::string_view item = trim_blanks(line.substr(0, comma));
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
            if (!item.empty()) items.emplace_back(item);
        }
    }
    return items;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
    // from_chars accepts a leading '-' but not a '+'.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover characters, as in "12x", and values beyond 64 bits both give nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool read_whole_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // out is assigned only after this test, so a failed read leaves it untouched; an empty file
    // succeeds with empty text.
    if (in.bad()) return false;
    out = buffer.str();
    return true;
}

}  // namespace skyrend::server
