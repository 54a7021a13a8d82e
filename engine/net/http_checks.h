#pragma once
// What both HTTP backends (libcurl on the desktop, the browser's fetch on the web) check the same
// way before a request starts, and the one check each makes with its own address parser.
// Internal to engine/net.
#include <string>
#include <string_view>

namespace engine {

/// True for an absolute http:// or https:// address with a host, as the backend's parser reads it.
/// Each backend defines it.
[[nodiscard]] bool is_http_url(const std::string& url);

/// ASCII letters compared without case.
[[nodiscard]] bool http_equals_ignoring_case(std::string_view a, std::string_view b);

/// True when the text holds a CR, an LF or a NUL byte.
[[nodiscard]] bool http_text_has_line_break_or_nul(std::string_view text);

/// True when a "Name: value" line carries the header `name` (in any case).
[[nodiscard]] bool http_header_name_is(std::string_view line, std::string_view name);

/// A whole-request limit in milliseconds: 0 for none (0 or fewer seconds, NaN), rounded up,
/// at most a day.
[[nodiscard]] double http_timeout_ms(double seconds);

}  // namespace engine
