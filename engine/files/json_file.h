#pragma once
// JSON texts and files, without exceptions: a failure is an empty optional or false.
//
//   if (auto queue = engine::read_json_file("save://pending_scores.json"); queue && queue->is_array()) ...
//   if (!engine::write_json_file("save://pending_scores.json", queue)) ...
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

/// Parses a JSON text; nothing when it is no valid JSON. Never throws.
[[nodiscard]] std::optional<nlohmann::json> parse_json(std::string_view text);

/// The value as compact JSON text; invalid UTF-8 in texts is replaced, never thrown on.
std::string to_json_text(const nlohmann::json& value);

/// Reads and parses a file at a path text; nothing when it is missing or not valid JSON.
[[nodiscard]] std::optional<nlohmann::json> read_json_file(std::string_view path);

/// Writes the value as JSON atomically (see file_io.h); false on failure.
[[nodiscard]] bool write_json_file(std::string_view path, const nlohmann::json& value);

}  // namespace engine
