#pragma once
// A small reader for the INI-style text of server.ini and of a game pack's game.ini:
// `[section]` headers, `key = value` lines, `;` or `#` comment lines, values either bare or in
// double quotes with backslash escapes. The service reads only a few keys of game.ini, so it
// keeps its own reader instead of sharing the game's.
//
//   auto doc = parse_ini_text(text);
//   if (!doc) fail(doc.error);
//   std::string listen = doc.value.text("server", "listen").value_or("127.0.0.1:8080");
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyrend::server {

class IniDocument {
public:
    /// The value of `[section] key`, unquoted and unescaped; nothing when absent.
    std::optional<std::string> text(std::string_view section, std::string_view key) const;
    /// The value as a whole number; nothing when absent, an error text when it does not parse.
    std::optional<std::int64_t> integer(std::string_view section, std::string_view key, std::string& error) const;
    /// True when `[section] key` is present.
    bool has(std::string_view section, std::string_view key) const;
    /// Sets a value (used by the reader).
    void set(std::string section, std::string key, std::string value);
    /// Every key of a section, in name order; empty when there is no such section.
    const std::map<std::string, std::string, std::less<>>& section(std::string_view name) const;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections_;
};

struct IniParse {
    IniDocument value;
    std::string error;  ///< "" when the text parsed; else "line N: ..."
    explicit operator bool() const { return error.empty(); }
};

/// Parses INI text; the first malformed line ends the parse with an error naming it.
[[nodiscard]] IniParse parse_ini_text(std::string_view text);

/// Reads and parses a file; the error names the path when it cannot be read.
[[nodiscard]] IniParse load_ini_file(const std::string& path);

/// Reads a whole file into `out`; false when it cannot be opened or read.
[[nodiscard]] bool read_whole_file(const std::string& path, std::string& out);

/// Surrounding blanks (spaces, tabs, CR, LF) removed.
std::string_view trim_blanks(std::string_view text);

/// The items of a list written one a line or separated by commas: blanks around each removed,
/// empty items and lines starting with '#' skipped.
std::vector<std::string> split_list(std::string_view text);

/// A decimal whole number with an optional sign and nothing else; nothing otherwise.
std::optional<std::int64_t> parse_integer(std::string_view text);

}  // namespace skyrend::server
