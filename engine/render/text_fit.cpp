#include "engine/render/text_fit.h"

namespace engine {

namespace {
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string ellipsize_to_width(std::string_view text, const TextStyle& style, double max_width) {
    if (measure_text(text, style).x <= max_width) return std::string(text);
    // Characters are dropped from the end one at a time; names in a table are short.
    std::size_t end = text.size();
    while (end > 0) {
        do {
            --end;
        } while (end > 0 && is_continuation_byte(text[end]));
        std::size_t kept = end;
        while (kept > 0 && (text[kept - 1] == ' ' || text[kept - 1] == '\t')) --kept;
        if (kept == 0) break;
        std::string candidate(text.substr(0, kept));
        candidate += ELLIPSIS;
        if (measure_text(candidate, style).x <= max_width) return candidate;
    }
    return std::string(ELLIPSIS);
}

}  // namespace engine
