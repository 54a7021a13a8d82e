/*
 * Trims, splits and parses short configuration texts: trim copies what lies between the outer
 * blanks, split_list runs it on each piece before deciding to keep it, and both number readers run
 * it before std::from_chars.
 */
#include "game/systems/text_lists.h"

#include <charconv>
#include <cmath>

namespace skyrend {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::string trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b])) ++b;
    while (e > b && is_blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::vector<std::string> split_list(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator find returns npos; min turns that into text.size(), so start
        // ends one past it and the loop stops instead of wrapping to 0.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        std::string item = trim(text.substr(start, end - start));
        if (!item.empty()) out.push_back(std::move(item));
        start = end + 1;
    }
    return out;
}

double parse_real(std::string_view text) {
    const std::string t = trim(text);
    std::string_view s = t;
    // std::from_chars accepts a minus sign but no leading plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // Parsing stops at the first unfitting character, so "1.5x" gives 1.5; "inf" and "nan" do
    // parse, hence the finite check.
    if (r.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

std::int64_t parse_int(std::string_view text) {
    const std::string t = trim(text);
    std::string_view s = t;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number too large for 64 bits also ends here and gives 0, not the nearest limit.
    if (r.ec != std::errc()) return 0;
    return value;
}

}  // namespace skyrend
