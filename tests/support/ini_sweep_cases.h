#pragma once
// The cases of the game.ini sweep: the numeric keys of a game.ini text, the hostile values each
// is set to, and the text with one value replaced.
#include <array>
#include <charconv>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend_test {

/// Huge, tiny, zero, negative, past a 32-bit int and the largest 64-bit one.
inline constexpr std::array<std::string_view, 7> SWEEP_VALUES = {
    "1.0e308", "-1.0e308", "0", "-1", "1.0e-300", "2000000000", "9223372036854775807"};

struct IniKey {
    std::string section;
    std::string key;
};

namespace ini_sweep_detail {
inline std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}
// A plain number as game.ini writes one: digits, a sign, a point, an exponent; no quotes.
inline bool is_number(std::string_view text) {
    if (text.empty()) return false;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}
}  // namespace ini_sweep_detail

/// Every key of `ini` whose value is a plain number, in file order.
inline std::vector<IniKey> numeric_ini_keys(const std::string& ini) {
    using namespace ini_sweep_detail;
    std::vector<IniKey> keys;
    std::istringstream lines(ini);
    std::string line, section;
    while (std::getline(lines, line)) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[' && text.back() == ']') {
            section = std::string(text.substr(1, text.size() - 2));
            continue;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        if (is_number(trim(text.substr(equals + 1))))
            keys.push_back({section, std::string(trim(text.substr(0, equals)))});
    }
    return keys;
}

/// `ini` with the value of `key` in `section` replaced by `value`; `ini` as it is when the
/// section has no such key.
inline std::string with_ini_value(const std::string& ini, std::string_view section, std::string_view key,
                                  std::string_view value) {
    using namespace ini_sweep_detail;
    std::string out;
    out.reserve(ini.size() + value.size());
    std::istringstream lines(ini);
    std::string line, current;
    bool replaced = false;
    while (std::getline(lines, line)) {
        const std::string_view text = trim(line);
        if (!text.empty() && text.front() == '[' && text.back() == ']') current = std::string(text.substr(1, text.size() - 2));
        const std::size_t equals = text.find('=');
        if (!replaced && current == section && equals != std::string_view::npos && text.front() != ';' &&
            trim(text.substr(0, equals)) == key) {
            out += std::string(key) + " = " + std::string(value) + "\n";
            replaced = true;
            continue;
        }
        out += line + "\n";
    }
    return replaced ? out : ini;
}

}  // namespace skyrend_test
