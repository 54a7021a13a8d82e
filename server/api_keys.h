#pragma once
// The keys a game may send as X-API-Key. They come from a file (one key a line, blank lines and
// lines starting with '#' skipped) or from an environment variable (keys separated by newlines
// or commas), never from the command line; they are never logged or shown.
#include <string>
#include <string_view>
#include <vector>

namespace skyrend::server {

class ApiKeys {
public:
    ApiKeys() = default;
    explicit ApiKeys(std::vector<std::string> keys);

    /// True when `candidate` equals one of the keys. Every key is compared over its whole length
    /// whatever matches, so the time taken says nothing about how close a guess came.
    bool accepts(std::string_view candidate) const;
    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }

private:
    std::vector<std::string> keys_;
};

/// The keys in a text: one a line, or separated by commas; blanks around each removed, empty
/// entries and lines starting with '#' skipped.
std::vector<std::string> parse_key_list(std::string_view text);

/// Compares two texts in time that depends only on their lengths.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace skyrend::server
