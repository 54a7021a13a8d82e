#include "server/api_keys.h"

#include "server/ini_text.h"

namespace skyrend::server {

ApiKeys::ApiKeys(std::vector<std::string> keys) : keys_(std::move(keys)) {}

bool constant_time_equals(std::string_view a, std::string_view b) {
    // Walk the longer text whole; a length difference alone already spoils the result.
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    unsigned difference = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

bool ApiKeys::accepts(std::string_view candidate) const {
    bool found = false;
    for (const auto& key : keys_) found = constant_time_equals(key, candidate) || found;  // no early exit
    return found && !candidate.empty();
}

std::vector<std::string> parse_key_list(std::string_view text) {
    std::vector<std::string> keys;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        while (!line.empty()) {
            const std::size_t comma = line.find(',');
            const std::string_view key = trim_blanks(line.substr(0, comma));
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
            if (!key.empty()) keys.emplace_back(key);
        }
    }
    return keys;
}

}  // namespace skyrend::server
