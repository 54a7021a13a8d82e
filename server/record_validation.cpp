/*
 * Turns the raw bytes of one score submission into a typed record or a refusal that says what was
 * wrong. validate_submission runs the cheap size and nesting scans first, parses without
 * exceptions, then reads the fields through a FieldChecker, which keeps the first error and turns
 * later reads into no-ops. Refusals that come from the service's own settings are held in a
 * separate string and reported only when no field check failed. The functions share no mutable
 * state: what a call needs is in its arguments and locals.
 */
#include "server/record_validation.h"
#include "server/replay_verifier.h"

// Contents: byte scans (depth, UTF-8, control characters, date) · field checks · the verdict

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace skyrend::server {

// ---------------------------------------------------------------------------------------------
// byte scans
// ---------------------------------------------------------------------------------------------

int json_nesting_depth(std::string_view text, int limit) {
    // Brackets are counted without checking that they match, since the parser judges the syntax
    // afterwards. In {"a":[1,"]"]} the depth goes to 1 and 2, the quoted bracket is skipped, and
    // the result is 2.
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;  // the escaped character can be a quote
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return limit + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth never drops below 0, or a stray closing bracket would make later opening
            // ones count too low.
            --depth;
        }
    }
    return deepest;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence and the top bits of the code point: C3
        // starts with the bits 110, so it has length 2 and payload 3.
        int length = 0;
        std::uint32_t code = 0;
        if ((byte & 0xE0) == 0xC0) length = 2, code = byte & 0x1F;
        else if ((byte & 0xF0) == 0xE0) length = 3, code = byte & 0x0F;
        else if ((byte & 0xF8) == 0xF0) length = 4, code = byte & 0x07;
        else return false;
        if (i + static_cast<std::size_t>(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            // Each continuation byte must start with the bits 10 and adds six more: C3 A9 gives 3
            // << 6 | 0x29 = 0xE9.
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 80 has the
        // right bit shape but decodes to 0, below 0x80, so it is refused as overlong.
        static constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

bool has_no_control_characters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In valid UTF-8 the bytes of a longer character are all 0x80 or above, so the test for C0
        // and DEL cannot hit part of one.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        // U+0080 to U+009F are encoded as C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

bool is_record_date_time(std::string_view text) {
    static constexpr std::string_view PATTERN = "dddd-dd-dd dd:dd:dd";
    if (text.size() != PATTERN.size()) return false;
    for (std::size_t i = 0; i < PATTERN.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (PATTERN[i] == 'd' ? !digit : text[i] != PATTERN[i]) return false;
    }
    // The pattern check above has proved that these positions hold digits, so the conversion needs
    // no test of its own, and four digits at most cannot overflow.
    const auto number = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The month has to be within 1 to 12 before it indexes DAYS; the upper bound of the day waits
    // for the month's length.
    if (year < 1970 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000-02-29 passes because 2000 divides by 400, while 2100-02-29 fails because 2100 divides
    // by 100 only.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days_in_month = DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= days_in_month && hour <= 23 && minute <= 59 && second <= 59;
}

// ---------------------------------------------------------------------------------------------
// field checks
// ---------------------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Which characters a text field may hold.
enum class Charset {
    printable,  ///< any valid UTF-8 without control characters
    version,    ///< ASCII letters, digits, ".", "+" and "-"
    lower_word, ///< ASCII lower-case letters
};

// Lengths count bytes, not characters, and both ends are inclusive; equal ends make the length
// fixed and change the error text.
struct TextField {
    const char* key;
    std::size_t min_bytes;
    std::size_t max_bytes;
    Charset charset;
};

constexpr TextField SUBMISSION_ID{"submission_id", 1, 200, Charset::printable};
constexpr TextField PLAYER_NAME{"player_name", 1, MAX_PLAYER_NAME_BYTES, Charset::printable};
constexpr TextField LEVEL_ID{"level_id", 1, 200, Charset::printable};
// A pack may name a location at length, in any script: 64 characters of up to four bytes.
constexpr TextField LEVEL_NAME{"level_name", 0, MAX_LEVEL_NAME_BYTES, Charset::printable};
constexpr TextField GAME_VERSION{"game_version", 1, 32, Charset::version};
constexpr TextField CLIENT_ID{"client_id", 1, 64, Charset::printable};
constexpr TextField DEVICE_PLATFORM{"device_platform", 1, 16, Charset::lower_word};
constexpr TextField CREATED_AT{"created_at", 19, 19, Charset::printable};

constexpr std::int64_t MAX_CAMPAIGN_DATA_VERSION = 1'000'000;
// What any record can hold at all, whatever the service's settings: past these it is malformed.
constexpr std::int64_t MAX_ANY_SCORE = std::int64_t{1} << 53;
// Bounds level_number when level_id is unknown here, so that such a record can still count as well
// formed.
constexpr std::int64_t MAX_ANY_LOCATION = 1000;

// An empty text passes each charset; it is the minimum length of the field that refuses it. For
// printable text the UTF-8 check goes first, because the control character scan relies on it.
bool fits_charset(std::string_view text, Charset charset) {
    switch (charset) {
        case Charset::printable:
            return is_valid_utf8(text) && has_no_control_characters(text);
        case Charset::version:
            for (const char c : text) {
                const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                c == '.' || c == '+' || c == '-';
                if (!ok) return false;
            }
            return true;
        case Charset::lower_word:
            for (const char c : text) {
                if (c < 'a' || c > 'z') return false;
            }
            return true;
    }
    return false;
}

// Collects the first problem found; later checks are skipped once there is one.
class FieldChecker {
public:
    explicit FieldChecker(const Json& record) : record_(record) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // The stored text holds at least ": ", so a non-empty error_ can double as the failed flag.
    void fail(const char* key, const std::string& problem) {
        if (error_.empty()) error_ = std::string(key) + ": " + problem;
    }

    // `out` is written only after each check has passed; a failed read leaves it as it was.
    void text(const TextField& field, std::string& out) {
        if (failed()) return;
        const Json* value = _find(field.key);
        if (value == nullptr) return;
        if (!value->is_string()) return fail(field.key, "must be a string");
        const auto& text = value->get_ref<const std::string&>();
        if (text.size() < field.min_bytes || text.size() > field.max_bytes) {
            return fail(field.key, field.min_bytes == field.max_bytes
                                       ? "must be " + std::to_string(field.max_bytes) + " bytes long"
                                       : "must be " + std::to_string(field.min_bytes) + " to " +
                                             std::to_string(field.max_bytes) + " bytes long");
        }
        if (!fits_charset(text, field.charset)) {
            switch (field.charset) {
                case Charset::printable: return fail(field.key, "must be UTF-8 text without control characters");
                case Charset::version: return fail(field.key, "must be a version such as 1.2.0");
                case Charset::lower_word: return fail(field.key, "must be a lower-case platform name");
            }
        }
        out = text;
    }

    void integer(const char* key, std::int64_t low, std::int64_t high, std::int64_t& out) {
        if (failed()) return;
        const Json* value = _find(key);
        if (value == nullptr) return;
        const std::string range = "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        if (!value->is_number()) return fail(key, range);
        std::int64_t number = 0;
        // The JSON library stores non-negative whole numbers as unsigned, and is_number_integer()
        // is true for those too, so this branch must come first.
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            // Tested before the cast, which would turn a larger value negative.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fail(key, range);
            number = static_cast<std::int64_t>(u);
        } else if (value->is_number_integer()) {
            number = value->get<std::int64_t>();
        } else {
            // A whole number written with a decimal point (1200.0) is still that number.
            const double real = value->get<double>();
            // The range is tested on the double itself, because converting one that does not fit
            // into int64 is undefined behaviour. 1200.5 fails the floor test and 1e300 fails the
            // upper bound.
            if (!std::isfinite(real) || real != std::floor(real) || real < static_cast<double>(low) ||
                real > static_cast<double>(high)) {
                return fail(key, range);
            }
            number = static_cast<std::int64_t>(real);
        }
        if (number < low || number > high) return fail(key, range);
        out = number;
    }

    const Json* object(const char* key) {
        if (failed()) return nullptr;
        const Json* value = _find(key);
        if (value != nullptr && !value->is_object()) {
            fail(key, "must be an object");
            return nullptr;
        }
        return value;
    }

private:
    // Records the failure for a missing key itself, so callers just return on null. A key whose
    // value is JSON null is found, and fails the caller's type test instead.
    const Json* _find(const char* key) {
        const auto it = record_.find(key);
        if (it == record_.end()) {
            fail(key, "is missing");
            return nullptr;
        }
        return &*it;
    }

    // Held by reference: the parsed record must outlive the checker and the pointers that object()
    // hands out.
    const Json& record_;
    std::string error_;
};

// Members of an object or elements of an array, counted through every level below it.
std::size_t entry_count(const Json& value) {
    // A plain value is counted by its parent only: {"a":1,"b":{"c":2}} gives 2 + 1 = 3. The
    // recursion stays shallow because validate_submission limits the nesting before it parses.
    if (!value.is_structured()) return 0;
    std::size_t count = value.size();
    for (const auto& child : value) count += entry_count(child);
    return count;
}

SubmissionVerdict refused(VerdictKind kind, std::string error) {
    SubmissionVerdict verdict;
    verdict.kind = kind;
    verdict.error = std::move(error);
    return verdict;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// the verdict
// ---------------------------------------------------------------------------------------------

int SubmissionVerdict::http_status() const {
    switch (kind) {
        case VerdictKind::accepted: return 200;
        case VerdictKind::too_large: return 413;
        case VerdictKind::not_accepted_here: return 409;
        default: return 400;
    }
}

SubmissionVerdict validate_submission(std::string_view body, const SubmissionRules& rules) {
    if (body.size() > rules.max_body_bytes) {
        return refused(VerdictKind::too_large, "body: larger than " + std::to_string(rules.max_body_bytes) + " bytes");
    }
    // Comes before the parse, so that a body of thousands of opening brackets costs a short scan
    // and not a deep tree.
    if (json_nesting_depth(body, rules.max_depth) > rules.max_depth) {
        return refused(VerdictKind::too_deep, "body: nested deeper than " + std::to_string(rules.max_depth) + " levels");
    }
    // With exceptions off, a syntax error gives a discarded value, which has to be ruled out
    // before the fields are read.
    const Json record = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (record.is_discarded()) return refused(VerdictKind::malformed, "body: not valid JSON");
    if (!record.is_object()) return refused(VerdictKind::malformed, "body: must be one JSON object");

    Submission s;
    FieldChecker check(record);
    check.text(SUBMISSION_ID, s.submission_id);
    check.text(PLAYER_NAME, s.player_name);
    check.text(LEVEL_ID, s.level_id);
    // A well-formed record that only this service's settings refuse (a location it does not
    // run, a score over its max_score) is told apart: the game keeps such a record and tries it
    // again after the operator has fixed the settings.
    std::string settings_error;
    std::int64_t level_index = -1;
    if (!check.failed()) {
        // The loop does not stop at a match, so an id listed twice resolves to its last position.
        for (std::size_t i = 0; i < rules.level_ids.size(); ++i) {
            if (rules.level_ids[i] == s.level_id) level_index = static_cast<std::int64_t>(i);
        }
        if (level_index < 0) settings_error = "level_id: is not a location of this campaign";
    }
    const auto level_count = static_cast<std::int64_t>(rules.level_ids.size());
    // A known location bounds the number by the level count; an unknown one has no position to
    // compare with, so its number only has to be plausible.
    check.integer("level_number", 1, level_index < 0 ? MAX_ANY_LOCATION : std::max<std::int64_t>(level_count, 1),
                  s.level_number);
    // The index counts from 0 and the number from 1: the second id in the list has index 1 and
    // must come with level_number 2.
    if (!check.failed() && level_index >= 0 && s.level_number != level_index + 1) {
        check.fail("level_number", "must be " + std::to_string(level_index + 1) + ", the number of " + s.level_id);
    }
    check.text(LEVEL_NAME, s.level_name);
    check.integer("score", 0, MAX_ANY_SCORE, s.score);
    // Only the first settings refusal is kept, so an unknown location is reported ahead of a score
    // over the limit.
    if (!check.failed() && s.score > rules.max_score && settings_error.empty()) {
        settings_error = "score: over this service's max_score of " + std::to_string(rules.max_score);
    }
    // Without a limit of its own, the total is bounded by max_score times the level count: 25,000
    // and 10 locations give 250,000. The division detects an overflow before the multiplication
    // could cause it, and the limit is then the int64 maximum. With no locations the factor is 1.
    const std::int64_t max_total = rules.max_campaign_total >= 0
                                       ? rules.max_campaign_total
                                       : (level_count > 0 && rules.max_score > std::numeric_limits<std::int64_t>::max() / level_count
                                              ? std::numeric_limits<std::int64_t>::max()
                                              : rules.max_score * std::max<std::int64_t>(level_count, 1));
    // Only the wide bound makes the record invalid (400); the service's own limit is compared
    // below and leads to a 409.
    check.integer("campaign_total", 0, MAX_ANY_SCORE, s.campaign_total);
    // The game's total is the sum of its best scores, this one's location included.
    if (!check.failed() && s.campaign_total < s.score) check.fail("campaign_total", "must be at least the score");
    if (!check.failed() && s.campaign_total > max_total && settings_error.empty()) {
        settings_error = "campaign_total: over this service's limit of " + std::to_string(max_total);
    }
    check.text(GAME_VERSION, s.game_version);
    check.integer("campaign_data_version", 1, MAX_CAMPAIGN_DATA_VERSION, s.campaign_data_version);
    check.text(CLIENT_ID, s.client_id);
    check.text(DEVICE_PLATFORM, s.device_platform);
    if (const Json* stats = check.object("stats")) {
        // The size is measured on the compact dump, so whitespace in the body does not count
        // against the limit.
        s.stats_json = stats->dump();
        if (s.stats_json.size() > rules.max_stats_bytes) {
            check.fail("stats", "larger than " + std::to_string(rules.max_stats_bytes) + " bytes");
        } else if (entry_count(*stats) > rules.max_stats_entries) {
            check.fail("stats", "more than " + std::to_string(rules.max_stats_entries) + " entries");
        }
    }
    check.text(CREATED_AT, s.created_at);
    if (!check.failed() && !is_record_date_time(s.created_at)) {
        check.fail("created_at", "must be a local date and time as YYYY-MM-DD HH:MM:SS");
    }
    // The test for the key has to come first: operator[] on a const record requires the key to
    // exist.
    if (!check.failed() && record.contains("replay")) {
        // Optional: older games send none, and older services ignore it.
        const Json& replay = record["replay"];
        if (!replay.is_string()) check.fail("replay", "must be a base64 text");
        else if (auto bytes = decode_base64(replay.get_ref<const std::string&>())) s.replay = std::move(*bytes);
        else check.fail("replay", "must be a base64 text");
    }
    // A field failure outranks a settings refusal: a record with an unknown location and no score
    // gets 400, since changing the settings would not make it acceptable.
    if (check.failed()) return refused(VerdictKind::invalid, check.error());
    if (!settings_error.empty()) return refused(VerdictKind::not_accepted_here, settings_error);

    SubmissionVerdict verdict;
    verdict.kind = VerdictKind::accepted;
    verdict.submission = std::move(s);
    return verdict;
}

}  // namespace skyrend::server
