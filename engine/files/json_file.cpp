// JSON texts and files.
//   [limits]   the depth and size bound checked before parsing
//   [utf8]     replacing invalid bytes
//   [arrays]   reading a damaged array element by element
//   [files]    reading and writing files
#include "engine/files/json_file.h"

#include "engine/files/file_io.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [limits]
// ---------------------------------------------------------------------------------------------

namespace {

// True when no array or object in the text nests deeper than `max_depth`. Brackets inside texts
// do not count; the scan is flat, so it cannot itself run out of stack.
bool within_depth(std::string_view text, int max_depth) {
    int depth = 0;
    bool in_text = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_text) {
            if (c == '\\') ++i;
            else if (c == '"') in_text = false;
            continue;
        }
        if (c == '"') in_text = true;
        else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<nlohmann::json> parse_json(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.max_bytes || !within_depth(text, limits.max_depth)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---------------------------------------------------------------------------------------------
// [utf8]
// ---------------------------------------------------------------------------------------------

namespace {

// Length of the valid UTF-8 sequence at the start of `text`; 0 when it is not one.
std::size_t valid_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = valid_sequence_length(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// [arrays]
// ---------------------------------------------------------------------------------------------

namespace {

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the array element starting at `start`: the offset of the top-level ',' or ']'
// that closes it, or the text's size when the text ends first.
std::size_t element_end(std::string_view text, std::size_t start) {
    int depth = 0;
    bool in_text = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (in_text) {
            if (c == '\\') ++i;
            else if (c == '"') in_text = false;
            else if (c == '\n') in_text = false;  // a text never spans lines: damage, resynchronise
            continue;
        }
        if (c == '"') in_text = true;
        else if (c == '[' || c == '{') ++depth;
        else if ((c == ']' || c == '}') && depth > 0) --depth;
        else if (depth == 0 && (c == ',' || c == ']')) return i;
    }
    return text.size();
}

}  // namespace

std::optional<JsonArrayRead> read_json_array_elements(std::string_view raw, const JsonLimits& limits) {
    if (raw.size() > limits.max_bytes) return std::nullopt;
    const std::string text = replace_invalid_utf8(raw);
    JsonArrayRead read;
    read.damaged = text.size() != raw.size() || text != raw;
    // The whole text first: an intact file needs no element-by-element reading.
    if (auto whole = parse_json(text, limits)) {
        if (!whole->is_array()) return std::nullopt;
        for (auto& element : *whole) read.elements.push_back(std::move(element));
        return read;
    }
    std::size_t at = 0;
    while (at < text.size() && is_json_blank(text[at])) ++at;
    if (at == text.size() || text[at] != '[') return std::nullopt;
    read.damaged = true;
    ++at;
    // Elements one level less deep than a whole text, so the array written back stays in bounds.
    const JsonLimits element_limits{.max_bytes = limits.max_bytes, .max_depth = limits.max_depth - 1};
    while (at < text.size()) {
        const std::size_t end = element_end(text, at);
        const std::string_view piece = std::string_view(text).substr(at, end - at);
        if (auto element = parse_json(piece, element_limits)) read.elements.push_back(std::move(*element));
        if (end >= text.size() || text[end] == ']') break;
        at = end + 1;
    }
    return read;
}

// ---------------------------------------------------------------------------------------------
// [files]
// ---------------------------------------------------------------------------------------------

std::optional<nlohmann::json> read_json_file(std::string_view path) {
    const auto text = read_text_file(path);
    if (!text) return std::nullopt;
    return parse_json(*text);
}

bool write_json_file(std::string_view path, const nlohmann::json& value) {
    return write_text_file(path, to_json_text(value) + "\n");
}

}  // namespace engine
