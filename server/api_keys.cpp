/*
 * Checks a candidate key against the configured list, comparing bytes without stopping at a
 * difference.
 */
#include "server/api_keys.h"

#include "server/plain_text.h"

namespace skyrend::server {

ApiKeys::ApiKeys(std::vector<std::string> keys) : keys_(std::move(keys)) {}

bool constant_time_equals(std::string_view a, std::string_view b) {
    // Walk the longer text whole; a length difference alone already spoils the result.
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    // Missing bytes count as 0 below, so without this a text would equal itself plus a trailing
    // zero byte.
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
    // The comparison stands left of ||, so an earlier match cannot skip it.
    for (const auto& key : keys_) found = constant_time_equals(key, candidate) || found;  // no early exit
    // An empty candidate is refused even if the list holds an empty key.
    return found && !candidate.empty();
}

std::vector<std::string> parse_key_list(std::string_view text) { return split_list(text); }

}  // namespace skyrend::server
