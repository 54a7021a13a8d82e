// The INI text format.
//   [values]   literal text forms, parsing literals, conversions
//   [files]    IniSection and IniFile
//   [parse]    the reader
//   [format]   the writer
#include "engine/ini/ini_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// The newline is not in this set, because parse_ini splits lines on it before trimming. Counting
// '\r' as a blank is what lets CRLF files read like LF ones: the CR falls off the end of each
// line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Returns a view into the caller's characters, so it lives no longer than they do. Text made of
// blanks alone gives an empty view. The is_writable functions compare sizes before and after this
// call to detect blanks at either end.
std::string_view ini_trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// ---------------------------------------------------------------------------------------------
// [values]
// ---------------------------------------------------------------------------------------------

namespace {

// to_chars without a format gives the shortest digits that read back to the same double, which fit
// easily in 64 characters, so its error code is not looked at. The words for nan and infinities
// are for display: read_number classes them as out of range, so they do not survive a write and a
// typed read.
std::string real_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Always a decimal point, so the value reads back as a real: 180 -> 180.0, 1e+100 -> 1.0e+100.
    if (text.find('.') == std::string::npos) {
        const std::size_t exponent = text.find('e');
        if (exponent == std::string::npos) text += ".0";
        else text.insert(exponent, ".0");
    }
    return text;
}

// The escapes here mirror those undone in parse_ini_literal, and the two switches must change
// together. A raw line break must not get through, since parse_ini would cut the line there. Other
// bytes, UTF-8 sequences included, pass unchanged.
std::string quoted_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    out += '"';
    return out;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The two failures are kept apart for parse_ini, which skips an out-of-range number but rejects
// the whole file for a malformed one. parse_number treats both as no value.
enum class NumberRead { not_a_number, out_of_range, ok };

// A number literal: an integer (optional sign, digits) or a real. A literal shaped like a number
// whose value is not finite or does not fit (nan, inf, 1e999, 2^63) is out of range.
NumberRead read_number(std::string_view text, IniValue& out) {
    // from_chars accepts a minus sign but no plus, so one leading '+' is dropped. The look at the
    // next character keeps "+-5" and "++5" invalid: their '+' stays and stops from_chars at once.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    // The sign is removed for the shape test alone. The conversion below still reads `text` with
    // its minus, so -9223372036854775808 fits although its digits alone would not.
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    const char* const end = text.data() + text.size();
    if (all_digits(digits)) {
        std::int64_t value = 0;
        const auto result = std::from_chars(text.data(), end, value);
        if (result.ptr != end) return NumberRead::not_a_number;
        // On overflow from_chars still moves ptr past all the digits, so 9223372036854775808
        // passes the ptr test and is caught here. It does not fall through to become a rounded
        // double.
        if (result.ec != std::errc()) return NumberRead::out_of_range;
        out = value;
        return NumberRead::ok;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ptr != end) return NumberRead::not_a_number;
    if (result.ec != std::errc() || !std::isfinite(value)) return NumberRead::out_of_range;
    out = value;
    return NumberRead::ok;
}

// A returned value holds an integer or a real, never text. That is why ini_to_int and ini_to_real
// can call themselves on it and finish after one more step.
std::optional<IniValue> parse_number(std::string_view text) {
    IniValue value;
    if (read_number(text, value) != NumberRead::ok) return std::nullopt;
    return value;
}

// Length of the quoted literal at the start of `text` (quotes included): the closing quote is
// the first one that no backslash escapes. npos when `text` does not start with one.
std::size_t quoted_length(std::string_view text) {
    if (text.empty() || text.front() != '"') return std::string_view::npos;
    // Starts behind the opening quote and jumps over a backslash together with the character it
    // escapes. For "a\"b" the index goes 1, 2, 4, 5 and the length is 6.
    std::size_t close = 1;
    while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
    // A trailing backslash carries the index one past the size, so the comparison must be "less
    // than" and not "not equal" to recognise both ways of being unterminated.
    return close < text.size() ? close + 1 : std::string_view::npos;
}

// The quoted text at the start of `text`, unescaped, and what follows it; nothing when there is none.
std::optional<std::pair<std::string, std::string_view>> take_quoted(std::string_view text) {
    const std::size_t length = quoted_length(text);
    if (length == std::string_view::npos) return std::nullopt;
    // The length only locates the end, while this call checks the escapes. An unknown one such as
    // \q gives nothing, and the callers then treat the line as if its name were bare. Since the
    // slice starts with a quote, success means a string and the std::get below cannot throw.
    auto value = parse_ini_literal(text.substr(0, length));
    if (!value) return std::nullopt;
    return std::pair{std::get<std::string>(std::move(*value)), text.substr(length)};
}

}  // namespace

std::string ini_value_text(const IniValue& value) {
    // The case numbers follow the order of alternatives in IniValue. Reordering that variant means
    // changing this switch and those in the ini_to_ conversions, or std::get would throw.
    switch (value.index()) {
        case 0: return std::get<std::string>(value);
        case 1: return std::to_string(std::get<std::int64_t>(value));
        case 2: return real_text(std::get<double>(value));
        default: return std::get<bool>(value) ? "true" : "false";
    }
}

// The quotes carry the type through a file: the text 5 is written "5" and comes back as text,
// while the integer 5 is written bare.
std::string ini_value_literal(const IniValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return quoted_text(*text);
    return ini_value_text(value);
}

// Expects the exact literal, because blanks at either end make it invalid. The words true and
// false match in lower case only, a leading quote selects text, and whatever else remains must be
// a number.
std::optional<IniValue> parse_ini_literal(std::string_view literal) {
    if (literal.empty()) return std::nullopt;
    if (literal == "true") return IniValue(true);
    if (literal == "false") return IniValue(false);
    if (literal.front() != '"') return parse_number(literal);
    std::string text;
    // Declared outside the loop because its final position is checked afterwards: it must rest on
    // the last character, the closing quote. A lone quote leaves it at 1 where 0 is expected, and
    // is refused.
    std::size_t i = 1;
    for (; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '"') break;
        if (c != '\\') {
            text += c;
            continue;
        }
        // Steps onto the escaped character, so an escaped quote never reaches the test that ends
        // the loop. A backslash at the very end has nothing to escape.
        if (++i == literal.size()) return std::nullopt;
        switch (literal[i]) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            case 't': text += '\t'; break;
            case 'r': text += '\r'; break;
            default: return std::nullopt;
        }
    }
    if (i != literal.size() - 1) return std::nullopt;  // unterminated, or something after the quote
    return IniValue(std::move(text));
}

std::int64_t ini_to_int(const IniValue& value, std::int64_t fallback) {
    switch (value.index()) {
        case 0: {
            // Values read with IniValues::texts arrive here as strings, so "8080" gives 8080. A
            // text holding a real goes through the real case: "3.9" gives 3.
            const auto number = parse_number(ini_trim(std::get<std::string>(value)));
            return number && !std::holds_alternative<std::string>(*number) ? ini_to_int(*number, fallback) : fallback;
        }
        case 1: return std::get<std::int64_t>(value);
        case 2: {
            const double real = std::get<double>(value);
            // 2^63 is exactly representable; anything from it upward does not fit.
            constexpr double LIMIT = 9223372036854775808.0;
            // This must come before the cast, which is undefined for a value that does not fit.
            // NaN fails both comparisons, so the negated form sends it to the fallback too.
            if (!(real > -LIMIT - 1.0 && real < LIMIT)) return fallback;
            return static_cast<std::int64_t>(real);
        }
        default: return std::get<bool>(value) ? 1 : 0;
    }
}

double ini_to_real(const IniValue& value, double fallback) {
    switch (value.index()) {
        case 0: {
            const auto number = parse_number(ini_trim(std::get<std::string>(value)));
            return number ? ini_to_real(*number, fallback) : fallback;
        }
        // Integers beyond 2^53 in magnitude may be rounded to the nearest double.
        case 1: return static_cast<double>(std::get<std::int64_t>(value));
        // Returned as it is, NaN and infinities included; the fallback serves only texts that hold
        // no number.
        case 2: return std::get<double>(value);
        default: return std::get<bool>(value) ? 1.0 : 0.0;
    }
}

std::string ini_to_text(const IniValue& value) { return ini_value_text(value); }

bool ini_to_bool(const IniValue& value, bool fallback) {
    switch (value.index()) {
        case 0: {
            // Numeric texts are not converted: the text "1" gives the fallback, whereas the
            // integer 1 gives true. This matters for files read with IniValues::texts, where every
            // value is a text.
            const std::string_view text = ini_trim(std::get<std::string>(value));
            if (text == "true") return true;
            if (text == "false") return false;
            return fallback;
        }
        case 1: return std::get<std::int64_t>(value) != 0;
        case 2: return std::get<double>(value) != 0.0;
        default: return std::get<bool>(value);
    }
}

// ---------------------------------------------------------------------------------------------
// [files]
// ---------------------------------------------------------------------------------------------

const IniValue* IniSection::find(std::string_view key) const {
    // index_ maps each key to its position in entries_, and both must always hold the same keys.
    // Positions survive a reallocation of the vector; the pointer returned below does not.
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void IniSection::set(std::string_view key, IniValue value) {
    const auto it = index_.find(key);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    // The size before the append is the position the new entry will take, so the index is filled
    // first. Swapping these two lines would store a position one too high.
    index_.emplace(std::string(key), entries_.size());
    entries_.emplace_back(std::string(key), std::move(value));
}

bool IniSection::erase(std::string_view key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return false;
    // Copied out because erasing from index_ invalidates the iterator.
    const std::size_t position = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    // Entries behind the removed one moved down by one, so their positions must follow: with a, b,
    // c, erasing b changes c from 2 to 1. The cost grows with the number of keys in the section.
    for (auto& [name, slot] : index_)
        if (slot > position) --slot;
    return true;
}

const IniSection* IniFile::section(std::string_view name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniValue* IniFile::find(std::string_view section_name, std::string_view key) const {
    const IniSection* found = section(section_name);
    return found ? found->find(key) : nullptr;
}

// The reference points into sections_, so creating another section may invalidate it; use it at
// once. Single sections are never removed, so unlike in IniSection::erase the stored positions
// need no shifting.
IniSection& IniFile::section_for_writing(std::string_view name) {
    const auto it = index_.find(name);
    if (it != index_.end()) return sections_[it->second];
    index_.emplace(std::string(name), sections_.size());
    return sections_.emplace_back(std::string(name));
}

void IniFile::add_section(std::string_view name) { section_for_writing(name); }

void IniFile::set(std::string_view section_name, std::string_view key, IniValue value) {
    section_for_writing(section_name).set(key, std::move(value));
}

bool IniFile::erase(std::string_view section_name, std::string_view key) {
    // Looks the section up without creating it, so erasing from an unknown section leaves the file
    // unchanged.
    const auto it = index_.find(section_name);
    return it != index_.end() && sections_[it->second].erase(key);
}

void IniFile::clear() {
    sections_.clear();
    index_.clear();
}

// ---------------------------------------------------------------------------------------------
// [parse]
// ---------------------------------------------------------------------------------------------

namespace {

// The section name of a header line without its brackets: quoted when the writer had to quote it.
std::optional<std::string> section_name(std::string_view inside) {
    // Only the quoted form can give an empty name, as in [""]. If something other than blanks
    // follows the closing quote, the whole inside is taken as a bare name, quotes included.
    if (auto quoted = take_quoted(inside); quoted && ini_trim(quoted->second).empty()) return std::move(quoted->first);
    const std::string_view name = ini_trim(inside);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

// A value not in quotes, as `IniValues::texts` reads it: up to a ";" or "#" that starts the
// value or follows a blank, which begins a comment.
std::string_view bare_text(std::string_view literal) {
    for (std::size_t i = 0; i < literal.size(); ++i) {
        // The test for position 0 also guards the look at the character before. `a#b ;c` gives
        // a#b, and a value that begins with ";" gives an empty text.
        if ((literal[i] == ';' || literal[i] == '#') && (i == 0 || is_blank(literal[i - 1])))
            return ini_trim(literal.substr(0, i));
    }
    return literal;
}

}  // namespace

IniParseResult parse_ini(std::string_view text, IniValues values) {
    IniParseResult result;
    IniFile file;
    // result.file is still unset whenever this runs, because the parsed file is moved in only
    // after the last line. A caller therefore never sees half a file, though values skipped so far
    // are still listed.
    const auto fail = [&](int line, std::string message) {
        result.error = {line, std::move(message)};
        return result;
    };
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark

    // An optional and not an empty string, because [""] is a valid section whose name is empty.
    std::optional<std::string> current_section;
    int line_number = 0;
    std::size_t start = 0;
    // With "<=" the empty piece after a final line break is also visited and skipped as blank.
    // Text without a final break ends the loop too, as start becomes size + 1. Empty text yields
    // an empty file, not an error.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = ini_trim(text.substr(start, end - start));
        start = end + 1;
        ++line_number;

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the outermost brackets count, so [a]] names the section "a]". A comment after
            // the header is an error unless it happens to end in a bracket.
            if (line.back() != ']' || line.size() < 2) return fail(line_number, "section header without ']'");
            auto name = section_name(line.substr(1, line.size() - 2));
            if (!name) return fail(line_number, "empty section name");
            file.add_section(*name);  // kept in file order even when it stays empty
            // A header that repeats an earlier name reopens that section, so its keys join those
            // already there.
            current_section = std::move(name);
            continue;
        }
        // A key is quoted when it could not be written as it stands ("=" or a line break in it...).
        std::string key;
        std::string_view rest;
        // The quoted reading holds only when "=" follows the closing quote: `"x=y" = 1` gives the
        // key x=y. Otherwise the line is split as a bare one and the quotes stay part of the key.
        if (auto quoted = take_quoted(line); quoted && ini_trim(quoted->second).starts_with('=')) {
            key = std::move(quoted->first);
            rest = ini_trim(quoted->second).substr(1);
        } else {
            // The first "=" divides the line and later ones belong to the value: a=b=c has the key
            // a.
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos) return fail(line_number, "expected key = value");
            key = std::string(ini_trim(line.substr(0, equals)));
            if (key.empty()) return fail(line_number, "empty key");
            rest = line.substr(equals + 1);
        }
        if (!current_section) return fail(line_number, "key outside of a section");

        std::string_view literal = ini_trim(rest);
        // Quoted texts go on to the shared code below in both modes. Past this block, a bare value
        // can only mean typed mode.
        if (values == IniValues::texts && (literal.empty() || literal.front() != '"')) {
            file.set(*current_section, key, std::string(bare_text(literal)));
            continue;
        }
        if (literal.empty()) return fail(line_number, "missing value");
        if (literal.front() == '"') {
            // The end of the quotes is found before looking for a comment, so ";" and "#" inside
            // them are kept.
            const std::size_t length = quoted_length(literal);
            if (length == std::string_view::npos) return fail(line_number, "unterminated text");
            const std::string_view after = ini_trim(literal.substr(length));
            if (!after.empty() && after.front() != ';' && after.front() != '#')
                return fail(line_number, "unexpected text after the closing quote");
            literal = literal.substr(0, length);
        } else {
            // Unlike bare_text, this cuts at the first ";" or "#" even without a blank before it:
            // `5;x` reads as 5.
            literal = ini_trim(literal.substr(0, literal.find_first_of(";#")));
            // A number that is not finite or does not fit is a value that does not parse: the
            // key is left out (its reader falls back to its default) and the rest of the file stays.
            IniValue number;
            // Only this outcome is handled here. Words such as true are not numbers and go on to
            // parse_ini_literal. A skipped line does not remove a value the same key got earlier.
            if (read_number(literal, number) == NumberRead::out_of_range) {
                result.skipped.push_back({line_number, "number out of range for " + key + ": " + std::string(literal)});
                continue;
            }
        }
        auto value = parse_ini_literal(literal);
        if (!value) return fail(line_number, "invalid value: " + std::string(literal));
        // A repeated key takes the last value but keeps the place of its first appearance.
        file.set(*current_section, key, std::move(*value));
    }
    result.file = std::move(file);
    return result;
}

// ---------------------------------------------------------------------------------------------
// [format]
// ---------------------------------------------------------------------------------------------

bool is_writable_ini_key(std::string_view key) {
    if (key.empty() || ini_trim(key).size() != key.size()) return false;
    // These first characters would make the reader see a header, a comment or a quoted key.
    // Further inside they do no harm, so a;b is written bare.
    if (key.front() == '[' || key.front() == ';' || key.front() == '#' || key.front() == '"') return false;
    return key.find_first_of("=\n\r") == std::string_view::npos;
}

bool is_writable_ini_section(std::string_view name) {
    // A leading ";", "#" or "[" is fine here, since the line already starts with the header's own
    // bracket. A leading quote is not, because section_name would try to unquote it.
    if (name.empty() || ini_trim(name).size() != name.size() || name.front() == '"') return false;
    return name.find_first_of("\n\r") == std::string_view::npos;
}

std::string format_ini(const IniFile& file) {
    std::string out;
    bool first = true;
    for (const IniSection& section : file.sections()) {
        if (!first) out += '\n';
        first = false;
        out += '[';
        out += is_writable_ini_section(section.name()) ? section.name() : quoted_text(section.name());
        out += "]\n";
        for (const auto& [key, value] : section.entries()) {
            out += is_writable_ini_key(key) ? key : quoted_text(key);
            out += '=';
            // Texts are always written in quotes, so a file read with IniValues::texts comes out
            // with every value quoted, a form both modes read.
            out += ini_value_literal(value);
            out += '\n';
        }
    }
    return out;
}

}  // namespace engine
