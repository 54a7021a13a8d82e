/*
 * Reads INI text into a map of sections, each a map of keys to unquoted values, and offers small
 * helpers for trimming, lists and whole numbers. load_ini_file reads the file and hands its text
 * to parse_ini_text, which walks it line by line, passes what follows the first = to read_value
 * and stores the result through IniDocument::set. Parsing stops at the first bad line, and a
 * non-empty error is what marks failure. Lookups go through section(), so a missing section
 * behaves like an empty one.
 */
#include "server/ini_text.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace skyrend::server {

namespace {

// section() returns a reference to this map when a name is unknown, so it has to outlive the call;
// set() also copies it as the start of a new section.
const std::map<std::string, std::string, std::less<>> EMPTY_SECTION;

// The value after "=": a quoted text with its escapes resolved, or the bare text with a trailing
// comment (" ;" or " #") dropped.
bool read_value(std::string_view raw, std::string& out) {
    raw = trim_blanks(raw);
    out.clear();
    if (raw.empty() || raw.front() != '"') {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A sign begins a comment only at the start or after a blank: a;b stays whole, while a
            // ;b becomes a.
            if ((raw[i] == ';' || raw[i] == '#') && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                raw = raw.substr(0, i);
                break;
            }
        }
        out = std::string(trim_blanks(raw));
        return true;
    }
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            const std::string_view rest = trim_blanks(raw.substr(i + 1));
            // Only blanks or a comment may follow the closing quote; "a" b is refused.
            return rest.empty() || rest.front() == ';' || rest.front() == '#';
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape, and no closing quote can
        // follow.
        if (++i >= raw.size()) return false;
        switch (raw[i]) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            default: out += raw[i]; break;  // \" \\ and any other escaped character as itself
        }
    }
    return false;  // no closing quote
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string> split_list(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The # counts only at the start of a line: in a, #b the second item is #b.
        if (line.empty() || line.front() == '#') continue;
        while (!line.empty()) {
            const std::size_t comma = line.find(',');
            const std::string_view item = trim_blanks(line.substr(0, comma));
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
            if (!item.empty()) items.emplace_back(item);
        }
    }
    return items;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
    // from_chars takes a minus but no plus, so one plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so 12x fails on end, and a number
    // beyond 64 bits fails on ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> IniDocument::text(std::string_view section_name, std::string_view key) const {
    const auto& keys = section(section_name);
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
}

// error is written only when the key is present but malformed. An absent key leaves it as it was,
// so a caller that passes it in empty can tell the two apart.
std::optional<std::int64_t> IniDocument::integer(std::string_view section_name, std::string_view key,
                                                 std::string& error) const {
    const auto value = text(section_name, key);
    if (!value) return std::nullopt;
    const auto number = parse_integer(*value);
    if (!number) {
        error = "[" + std::string(section_name) + "] " + std::string(key) + " must be a whole number, not '" + *value +
                "'";
    }
    return number;
}

bool IniDocument::has(std::string_view section_name, std::string_view key) const {
    return text(section_name, key).has_value();
}

void IniDocument::set(std::string section_name, std::string key, std::string value) {
    auto it = sections_.find(section_name);
    if (it == sections_.end()) it = sections_.emplace(std::move(section_name), EMPTY_SECTION).first;
    // A repeated key replaces the earlier value, so the last line wins.
    it->second[std::move(key)] = std::move(value);
}

const std::map<std::string, std::string, std::less<>>& IniDocument::section(std::string_view name) const {
    const auto it = sections_.find(name);
    return it == sections_.end() ? EMPTY_SECTION : it->second;
}

IniParse parse_ini_text(std::string_view text) {
    IniParse result;
    std::string current;
    int line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line_number;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                result.error = "line " + std::to_string(line_number) + ": a section header without ']'";
                return result;
            }
            // The first ] ends the name and the rest of the line is ignored. The section itself is
            // created by its first key.
            current = std::string(trim_blanks(line.substr(1, close - 1)));
            continue;
        }
        // The first = splits the line, so a=b=c gives key a and value b=c.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || trim_blanks(line.substr(0, equals)).empty()) {
            result.error = "line " + std::to_string(line_number) + ": expected 'key = value'";
            return result;
        }
        std::string value;
        if (!read_value(line.substr(equals + 1), value)) {
            result.error = "line " + std::to_string(line_number) + ": a quoted value without its closing quote";
            return result;
        }
        result.value.set(current, std::string(trim_blanks(line.substr(0, equals))), std::move(value));
    }
    return result;
}

bool read_whole_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    // An empty file gives empty text and still counts as read.
    out = buffer.str();
    return true;
}

IniParse load_ini_file(const std::string& path) {
    std::string text;
    if (!read_whole_file(path, text)) {
        IniParse failed;
        failed.error = "cannot read " + path;
        return failed;
    }
    IniParse parsed = parse_ini_text(text);
    if (!parsed) parsed.error = path + ": " + parsed.error;
    return parsed;
}

}  // namespace skyrend::server
