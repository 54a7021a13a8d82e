#pragma once
// UTF-8 helpers for text that is edited by characters (the text field's caret and length limit).
// Malformed bytes count as one character each, so every byte offset stays reachable.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Number of characters (code points) in UTF-8 text.
std::size_t utf8_length(std::string_view text);

/// Byte offset of character `index` (clamped to the end of the text).
std::size_t utf8_offset(std::string_view text, std::size_t index);

/// The first `count` characters of the text.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

/// The text without control characters (newlines, tabs, escapes): what a single line accepts.
std::string utf8_strip_controls(std::string_view text);

}  // namespace engine
