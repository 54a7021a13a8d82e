#pragma once
// The INI text format of game.ini, every save file and the service's server.ini: the reader and
// the writer, from text to text, with nothing else behind them (no files, no log, no SDL), so
// that skyrend-server reads its settings and a pack's game.ini exactly as the game does.
// engine/files/ini.h loads and saves such files by pack:// and save:// paths.
//
//   ; a comment            # also a comment
//   [turret]
//   rotation_speed_degrees = 180.0
//   max_health = 5
//   name = "Old \"Iron\" Gate\n(east)"
//   enabled = true
//
// Values are texts in double quotes (escapes \" \\ \n \t \r), 64-bit integers, finite reals
// with a decimal point or an exponent, and booleans. A key or section name that could not stand
// bare ("a=b", a line break, a leading ";") is quoted the same way: ["Fort \"A\""] and "x=y" = 1.
// Sections and keys keep their file order, so a file
// read and written back keeps its shape (comments are not kept).
//
//   auto parsed = engine::parse_ini(text);
//   if (!parsed) return;                      // parsed.error: the line and what is wrong there
//   parsed.file->set("profile", "player_name", std::string("Ada"));
//   const std::string written = engine::format_ini(*parsed.file);
//
// A settings file written by hand (server.ini) is read with `IniValues::texts`: every value is
// a text, and one that is not quoted stands as it is written (`listen = 127.0.0.1:8080`).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------------------------

/// One typed value: text, integer, real or boolean.
using IniValue = std::variant<std::string, std::int64_t, double, bool>;

/// The value's plain text: a text unchanged, an integer in decimal, a real always with a
/// decimal point ("180.0") and enough digits to read back exactly, "true" or "false".
std::string ini_value_text(const IniValue& value);

/// The value as written in a file: like `ini_value_text`, but texts quoted and escaped.
std::string ini_value_literal(const IniValue& value);

/// Reads one literal (already trimmed, no comment); nothing when it is no valid literal.
[[nodiscard]] std::optional<IniValue> parse_ini_literal(std::string_view literal);

/// `text` without the blanks the reader ignores around names and values (space, tab, CR, VT, FF).
std::string_view ini_trim(std::string_view text);

/// Conversions for readers that expect one type; `fallback` when the value does not convert.
/// Integer: reals cut toward zero (out of range or NaN: fallback), booleans 1/0, texts holding a
/// number literal. Real: integers exactly-as-possible, booleans 1/0, numeric texts. Text: the
/// value's plain text. Boolean: integers and reals non-zero, texts "true"/"false".
std::int64_t ini_to_int(const IniValue& value, std::int64_t fallback);
double ini_to_real(const IniValue& value, double fallback);
std::string ini_to_text(const IniValue& value);
bool ini_to_bool(const IniValue& value, bool fallback);

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

/// Hashing that lets the maps below be searched with a string_view, without a copy.
struct IniNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

/// One section: its keys in file order, with hashed look-up.
class IniSection {
public:
    explicit IniSection(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    /// Keys and values in the order they were first set.
    const std::vector<std::pair<std::string, IniValue>>& entries() const { return entries_; }
    /// The value under `key`; null when absent. Valid until this section changes.
    const IniValue* find(std::string_view key) const;
    /// Sets `key`; a new key goes after the others, an existing one keeps its place.
    void set(std::string_view key, IniValue value);
    /// Removes `key`; false when it was absent.
    bool erase(std::string_view key);

private:
    std::string name_;
    std::vector<std::pair<std::string, IniValue>> entries_;
    std::unordered_map<std::string, std::size_t, IniNameHash, std::equal_to<>> index_;
};

/// A whole INI file in memory: sections in file order.
class IniFile {
public:
    /// The value of `key` in `section`; null when absent. Valid until this file changes.
    const IniValue* find(std::string_view section, std::string_view key) const;
    /// True when `section` holds `key`.
    bool has(std::string_view section, std::string_view key) const { return find(section, key) != nullptr; }
    /// The section; null when absent. Valid until this file changes.
    const IniSection* section(std::string_view name) const;
    /// Creates an empty section after the others; nothing when it exists.
    void add_section(std::string_view name);
    /// Sets `key` in `section`, creating the section (after the others) when new.
    void set(std::string_view section, std::string_view key, IniValue value);
    /// Removes `key` from `section`; false when it was absent. The section stays.
    bool erase(std::string_view section, std::string_view key);
    /// Removes every section.
    void clear();
    bool empty() const { return sections_.empty(); }
    /// Every section, in order.
    const std::vector<IniSection>& sections() const { return sections_; }

private:
    IniSection& section_for_writing(std::string_view name);

    std::vector<IniSection> sections_;
    std::unordered_map<std::string, std::size_t, IniNameHash, std::equal_to<>> index_;
};

/// Why a text is no INI file: the 1-based line and what is wrong there.
struct IniError {
    int line = 0;
    std::string message;
};

/// The outcome of a parse: the file, or the first error.
struct [[nodiscard]] IniParseResult {
    std::optional<IniFile> file;
    IniError error;
    /// Values left out of `file`: numbers that are not finite or do not fit (nan, inf, 1e999).
    std::vector<IniError> skipped;
    explicit operator bool() const { return file.has_value(); }
};

/// How values are read.
enum class IniValues {
    /// game.ini and the saves: quoted texts, integers, reals and booleans; anything else is an error.
    typed,
    /// Settings written by hand: every value is a text. A quoted one reads as in `typed`; any
    /// other stands as written, blanks around it removed, up to a ";" or "#" that follows a blank
    /// (so "https://x.example/#top" keeps its "#"), and may be empty.
    texts,
};

/// Parses INI text. Never throws; any byte sequence gives either a file or an error.
IniParseResult parse_ini(std::string_view text, IniValues values = IniValues::typed);

/// The file as INI text that reads back the same. A section or key name that cannot stand as it
/// is (empty, blanks at either end, a line break, "=" in a key, a leading "[", ";", "#" or '"')
/// is written quoted and escaped like a text value.
std::string format_ini(const IniFile& file);

/// True when `key` is written as it stands (otherwise it is written quoted).
bool is_writable_ini_key(std::string_view key);

/// True when `name` is written as it stands between the brackets (otherwise it is quoted).
bool is_writable_ini_section(std::string_view name);

}  // namespace engine
