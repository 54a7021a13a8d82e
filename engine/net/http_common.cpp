/*
 * Stateless checks that decide whether a request may start, and the text for each refusal. A
 * request is tested for its address, then its header lines, then its body, and the first failure
 * is the one reported.
 */
#include "engine/net/http_common.h"

#include <algorithm>
#include <cmath>

#include "engine/net/http_client.h"

namespace engine {

namespace {

constexpr double MAX_TIMEOUT_MS = 24.0 * 60 * 60 * 1000;

// Works on fixed ranges, so the locale has no say and bytes outside A to Z pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A header name is an HTTP token: letters, digits and a few marks.
bool is_token_char(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// "Name: value" with a token name and no line breaks, so one line can never smuggle in another.
bool is_valid_header_line(std::string_view line) {
    const auto colon = line.find(':');
    // An empty name has to be refused here, because all_of is true for an empty range.
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto name = line.substr(0, colon);
    // A space is no token character, so "Accept : x" fails. The value may be empty or hold further
    // colons, as only the first one splits the line.
    return std::all_of(name.begin(), name.end(), is_token_char) &&
           !http_text_has_line_break_or_nul(line.substr(colon + 1));
}

}  // namespace

bool http_equals_ignoring_case(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool http_text_has_line_break_or_nul(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; without it the view would end before that
    // byte.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool http_header_name_is(std::string_view line, std::string_view name) {
    const auto colon = line.find(':');
    return colon != std::string_view::npos && http_equals_ignoring_case(line.substr(0, colon), name);
}

double http_timeout_ms(double seconds) {
    if (!(seconds > 0.0)) return 0.0;  // no limit (also for NaN)
    // Rounding up keeps a tiny limit from turning into 0, which means no limit: 0.0004 s is 0.4 ms
    // and becomes 1.
    return std::min(std::ceil(seconds * 1000.0), MAX_TIMEOUT_MS);
}

HttpError validate_http_request(const HttpRequestParams& params) {
    if (!is_http_url(params.url)) return HttpError::invalid_url;
    if (!std::all_of(params.headers.begin(), params.headers.end(),
                     [](const std::string& line) { return is_valid_header_line(line); })) {
        return HttpError::invalid_header;
    }
    if (params.method == HttpMethod::get && !params.body.empty()) return HttpError::body_with_get;
    return HttpError::none;
}

const char* http_error_text(HttpError error) {
    switch (error) {
        case HttpError::none: return "no error";
        case HttpError::invalid_url: return "invalid address";
        case HttpError::invalid_header: return "invalid header line";
        case HttpError::body_with_get: return "a GET request cannot carry a body";
        case HttpError::busy: return "a request is already in flight";
        case HttpError::cannot_start: return "the request could not be started";
    }
    // Reached only by a value outside the enumerators.
    return "unknown error";
}

}  // namespace engine
