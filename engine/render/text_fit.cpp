#include "engine/render/text_fit.h"

#include <algorithm>

namespace engine {

namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The character boundary at or before `at` (a run of stray continuation bytes counts as one
// character with the byte before it), and the one after `at`.
std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
    while (at > 0 && at < text.size() && is_continuation_byte(text[at])) --at;
    return at;
}
std::size_t boundary_after(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && is_continuation_byte(text[at])) ++at;
    return at;
}

// The first `end` bytes without the blanks before the cut.
std::size_t kept_before(std::string_view text, std::size_t end) {
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return end;
}

// Shortest beginning measured first when looking for where a text stops fitting; each try
// doubles it, so a text of any length costs a few measures of about the width shown.
constexpr std::size_t FIRST_PROBE_BYTES = 32;

}  // namespace

std::string_view cut_to_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    return text.substr(0, boundary_at_or_before(text, max_bytes));
}

std::string ellipsize_to_width(std::string_view text, const TextStyle& style, double max_width) {
    const auto width = [&style](std::string_view part) { return measure_text(part, style).x; };
    // Where the text stops fitting, found by doubling a beginning: a text that does not fit is
    // never measured whole, however long it is.
    std::size_t too_long = 0;  // a boundary whose beginning does not fit; 0 for none found
    for (std::size_t probe = FIRST_PROBE_BYTES;; probe *= 2) {
        if (probe >= text.size()) {
            if (width(text) <= max_width) return std::string(text);
            too_long = text.size();
            break;
        }
        const std::size_t end = boundary_at_or_before(text, probe);
        if (end > 0 && width(text.substr(0, end)) > max_width) {
            too_long = end;
            break;
        }
    }
    // The longest cut before `too_long` that fits with the mark after it, by halving: `fits` is
    // a boundary known to fit (0 stands for the mark alone), `too_long` one known not to.
    const auto fits_with_mark = [&](std::size_t end) {
        const std::size_t kept = kept_before(text, end);
        if (kept == 0) return true;  // nothing but blanks before it: the mark alone, as for 0
        std::string candidate(text.substr(0, kept));
        candidate += ELLIPSIS;
        return width(candidate) <= max_width;
    };
    std::size_t fits = 0;
    while (true) {
        const std::size_t next = boundary_after(text, fits);
        if (next >= too_long) break;
        std::size_t middle = boundary_at_or_before(text, fits + (too_long - fits) / 2);
        if (middle <= fits) middle = next;
        if (fits_with_mark(middle)) fits = middle;
        else too_long = middle;
    }
    const std::size_t kept = kept_before(text, fits);
    if (kept == 0) return std::string(ELLIPSIS);
    std::string shortened(text.substr(0, kept));
    shortened += ELLIPSIS;
    return shortened;
}

}  // namespace engine
