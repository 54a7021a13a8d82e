/*
 * Counts, locates and cuts text by UTF-8 characters instead of bytes. The counting functions step
 * with char_bytes(), which returns at least 1 and never runs past the end, so their loops finish
 * on malformed text too.
 */
#include "engine/ui/utf8.h"

namespace engine {

namespace {
/// Length in bytes of the character that starts at `text[i]` (1 for a malformed byte).
std::size_t char_bytes(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead < 0xF8) n = 4;
    else if (lead >= 0xE0) n = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0) n = 2;
    // A sequence cut short by the end of the text counts byte by byte.
    if (n == 1 || i + n > text.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}
}  // namespace

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += char_bytes(text, i)) ++count;
    return count;
}

std::size_t utf8_offset(std::string_view text, std::size_t index) {
    std::size_t i = 0;
    // An index past the last character gives the size of the text.
    for (std::size_t n = 0; n < index && i < text.size(); ++n) i += char_bytes(text, i);
    return i;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
    // A view into the caller's text, valid only while that text lives.
    return text.substr(0, utf8_offset(text, count));
}

std::string utf8_strip_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes of multi-byte characters are 0x80 or above, so this never splits one.
        if (b < 0x20 || b == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace engine
