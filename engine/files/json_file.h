#pragma once
// JSON texts and files, without exceptions: a failure is an empty optional or false.
// Every text comes from outside (service answers, save files), so parsing is bounded: a text
// longer than `JsonLimits::max_bytes` or nested deeper than `max_depth` is no valid JSON
// (the parser recurses once per level, and a hostile answer could nest 100,000 deep).
//
//   if (auto queue = engine::read_json_file("save://pending_scores.json"); queue && queue->is_array()) ...
//   if (!engine::write_json_file("save://pending_scores.json", queue)) ...
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

/// Bounds on a JSON text read from outside.
struct JsonLimits {
    std::size_t max_bytes = 8u << 20;  ///< bytes of text
    int max_depth = 64;                ///< arrays and objects inside one another
};

/// Parses a JSON text; nothing when it is no valid JSON or exceeds the limits. Never throws.
[[nodiscard]] std::optional<nlohmann::json> parse_json(std::string_view text, const JsonLimits& limits = {});

/// The value as compact JSON text; invalid UTF-8 in texts is replaced, never thrown on.
std::string to_json_text(const nlohmann::json& value);

/// The text with every byte sequence that is no valid UTF-8 replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

/// What could be read of a JSON array whose text may be damaged.
struct JsonArrayRead {
    std::vector<nlohmann::json> elements;  ///< the elements that parse, in order
    bool damaged = false;                  ///< true when anything was skipped, replaced or cut off
};

/// Reads the elements of a JSON array one by one: invalid UTF-8 is replaced, an element that
/// does not parse is skipped (the next one starts after the next top-level comma), and a text cut
/// off mid-array keeps the elements before the cut. Nothing at all when the text is no array.
[[nodiscard]] std::optional<JsonArrayRead> read_json_array_elements(std::string_view text,
                                                                    const JsonLimits& limits = {});

/// Reads and parses a file at a path text; nothing when it is missing or not valid JSON.
[[nodiscard]] std::optional<nlohmann::json> read_json_file(std::string_view path);

/// Writes the value as JSON atomically (see file_io.h); false on failure.
[[nodiscard]] bool write_json_file(std::string_view path, const nlohmann::json& value);

}  // namespace engine
