// The submission record check: every field's presence, type, length and range, and the limits
// on size and nesting that are applied before any parsing.
#include <gtest/gtest.h>

#include "server/record_validation.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// Sends request bodies through validate_submission and checks the verdict that comes back: its
// kind, HTTP status, error text and parsed submission. Nearly all tests start from valid_record(),
// change one thing and dump it to text, so a refusal can be traced to that change. The verdicts
// fall into groups that must stay apart: a broken record is 400, a well-formed one that these
// settings refuse is 409, and an oversized body is 413. The settings are built here, once for each
// call, so a test may alter its own copy.
SubmissionRules rules() {
    SubmissionRules r;
    r.level_ids = LEVEL_IDS;
    // The score cases sit on both sides of this value: 1,000,000 is accepted and 1,000,001 is
    // answered with 409.
    r.max_score = 1'000'000;
    return r;
}

TEST(RecordValidation, AcceptsTheRecordTheGameSendsAndTypesItsFields) {
    const SubmissionVerdict verdict = validate_submission(valid_record().dump(), rules());
    // This has to be an ASSERT: the next statement dereferences submission, which is empty when
    // the record is refused.
    ASSERT_TRUE(verdict.accepted()) << verdict.error;
    const Submission& s = *verdict.submission;
    EXPECT_EQ(s.level_id, "zelenka_fields");
    EXPECT_EQ(s.level_number, 1);
    EXPECT_EQ(s.score, 1200);
    EXPECT_EQ(s.player_name, "ACE");
    // The stats travel on as JSON text, so they are parsed again here instead of being compared as
    // a string, which would depend on key order and spacing.
    EXPECT_EQ(Json::parse(s.stats_json)["kills"], 12);
    EXPECT_EQ(verdict.http_status(), 200);
}

// One way to spoil a valid record. The error is compared by its beginning, so a case fixes the
// field name and the rule but leaves the rest of the wording free.
struct BadField {
    const char* name;
    const char* key;
    Json value;            // null: the key is removed
    const char* expected;  // start of the error
};

TEST(RecordValidation, EachBadFieldIsRefusedWithAnErrorNamingIt) {
    // C2 85 is well-formed UTF-8, so this name can be refused for the control character alone and
    // not for bad encoding.
    const std::string c1_control = "AB\xC2\x85";  // U+0085, a C1 control
    const std::vector<BadField> cases = {
        {"missing id", "submission_id", nullptr, "submission_id: is missing"},
        {"id not text", "submission_id", 5, "submission_id: must be a string"},
        {"empty id", "submission_id", "", "submission_id: must be 1 to 200"},
        {"missing name", "player_name", nullptr, "player_name: is missing"},
        {"name 97 bytes", "player_name", std::string(97, 'A'), "player_name: must be 1 to 96 bytes"},
        {"name with newline", "player_name", "ACE\nROOT", "player_name: must be UTF-8 text without control"},
        {"name with DEL", "player_name", "ACE\x7F", "player_name: must be UTF-8 text without control"},
        {"name with C1 control", "player_name", c1_control, "player_name: must be UTF-8 text without control"},
        {"name as number", "player_name", 7, "player_name: must be a string"},
        {"number not matching id", "level_number", 2, "level_number: must be 1, the number of zelenka_fields"},
        {"number as text", "level_number", "1", "level_number: must be a whole number"},
        {"level name too long", "level_name", std::string(257, 'x'), "level_name: must be 0 to 256 bytes"},
        {"negative score", "score", -1, "score: must be a whole number from 0"},
        {"score past any record", "score", std::int64_t{1} << 54, "score: must be a whole number from 0"},
        {"fractional score", "score", 12.5, "score: must be a whole number"},
        {"score as text", "score", "1200", "score: must be a whole number"},
        {"huge unsigned score", "score", std::uint64_t{18'000'000'000'000'000'000ULL}, "score: must be a whole number"},
        {"negative total", "campaign_total", -5, "campaign_total: must be a whole number from 0"},
        {"total below the score", "campaign_total", 1199, "campaign_total: must be at least the score"},
        {"version with blanks", "game_version", "0.1 beta", "game_version: must be a version"},
        {"campaign data 0", "campaign_data_version", 0, "campaign_data_version: must be a whole number from 1"},
        {"client id too long", "client_id", std::string(65, '1'), "client_id: must be 1 to 64 bytes"},
        {"platform upper case", "device_platform", "Linux", "device_platform: must be a lower-case platform"},
        {"stats as array", "stats", Json::array({1, 2}), "stats: must be an object"},
        {"stats missing", "stats", nullptr, "stats: is missing"},
        {"date with a T", "created_at", "2026-12-30T09:15:00", "created_at: must be a local date and time"},
        {"30 February", "created_at", "2026-02-30 09:15:00", "created_at: must be a local date and time"},
        {"hour 24", "created_at", "2026-12-30 24:00:00", "created_at: must be a local date and time"},
        {"date with a zone", "created_at", "2026-12-30 09:15:00Z", "created_at: must be 19 bytes long"},
    };
    // Each case takes a fresh valid record, so one field is at fault at a time and the error
    // cannot come from an earlier case.
    for (const BadField& c : cases) {
        Json record = valid_record();
        // A null value stands for removal, which means that a key present with an explicit JSON
        // null is not among these cases.
        if (c.value.is_null()) record.erase(c.key);
        else record[c.key] = c.value;
        const SubmissionVerdict verdict = validate_submission(record.dump(), rules());
        EXPECT_EQ(verdict.kind, VerdictKind::invalid) << c.name;
        EXPECT_EQ(verdict.http_status(), 400) << c.name;
        EXPECT_TRUE(verdict.error.starts_with(c.expected)) << c.name << ": " << verdict.error;
        // A refused record must hand out no submission, so a caller that overlooks the kind has
        // nothing to store.
        EXPECT_FALSE(verdict.submission) << c.name;
    }
}

// Refusals that depend on the service's settings have their own kind, since the same record could
// be accepted under other rules. Here the error is compared in full, because it quotes the limit
// in force.
TEST(RecordValidation, AWellFormedRecordThatOnlyTheSettingsRefuseIsTold409) {
    struct Case {
        const char* name;
        Json changes;
        const char* expected;
    };
    // The score case raises campaign_total along with the score. A total below its score is itself
    // a malformed record, so raising the score alone could end in 400 before max_score is looked
    // at.
    const std::vector<Case> cases = {
        {"unknown location", {{"level_id", "moon_base"}}, "level_id: is not a location of this campaign"},
        {"score over max_score", {{"score", 1'000'001}, {"campaign_total", 1'000'001}},
         "score: over this service's max_score of 1000000"},
        {"total over the limit", {{"campaign_total", 3'000'001}}, "campaign_total: over this service's limit of 3000000"},
    };
    for (const Case& c : cases) {
        Json record = valid_record();
        record.update(c.changes);
        const SubmissionVerdict verdict = validate_submission(record.dump(), rules());
        EXPECT_EQ(verdict.kind, VerdictKind::not_accepted_here) << c.name;
        EXPECT_EQ(verdict.http_status(), 409) << c.name;
        EXPECT_EQ(verdict.error, c.expected) << c.name;
        EXPECT_FALSE(verdict.submission) << c.name;
        // Malformed as well: that is what it is refused for, for good.
        record["created_at"] = "yesterday";
        // The record still carries the change that earned 409, so this fixes the precedence:
        // faults in the record's form outrank refusals that come from the settings.
        EXPECT_EQ(validate_submission(record.dump(), rules()).http_status(), 400) << c.name;
    }
}

// The length limits count bytes, not characters. Here 33 Cyrillic letters of two bytes and 5
// spaces make 71 bytes, well inside the 256 allowed for a level name.
TEST(RecordValidation, ALongLocationNameInAnotherScriptIsAccepted) {
    Json record = valid_record();
    record["level_name"] = "Поля Зеленки у старой переправы Бродно";  // 38 letters, 71 bytes
    EXPECT_TRUE(validate_submission(record.dump(), rules()).accepted());
}

TEST(RecordValidation, ValuesAtTheLimitsAreAccepted) {
    // The score equals max_score, so the limit is inclusive. Location 3 also shows that the number
    // is matched against its own level id and not fixed at 1.
    Json record = valid_record("x", 1'000'000, 3);
    record["player_name"] = "ŽELJKO ČAPEK ĐURO";  // multi-byte letters
    record["level_name"] = std::string(64, 'n');
    // It is dumped as 1000000.0 and must come back as the integer 1,000,000, while 12.5 in the bad
    // cases is refused: what counts is the value, not how it is written.
    record["score"] = 1'000'000.0;  // a whole number written with a decimal point
    // 2028 is a leap year, so 29 February exists, and 23:59:59 is the last time of day before the
    // refused hour 24.
    record["created_at"] = "2028-02-29 23:59:59";
    // Unknown keys are passed over, so a game that sends more fields than the service knows is
    // still accepted.
    record["extra_key_from_a_newer_build"] = true;
    const SubmissionVerdict verdict = validate_submission(record.dump(), rules());
    ASSERT_TRUE(verdict.accepted()) << verdict.error;
    EXPECT_EQ(verdict.submission->score, 1'000'000);
    EXPECT_EQ(verdict.submission->level_number, 3);

    // The longest name the game makes: 24 characters of four bytes each.
    std::string widest;
    // 24 times 4 bytes is 96, exactly the limit for player_name; the bad cases refuse 97.
    for (int i = 0; i < 24; ++i) widest += "\xF0\x9F\x9B\xA9";  // U+1F6E9, a small airplane
    record["player_name"] = widest;
    const SubmissionVerdict widest_verdict = validate_submission(record.dump(), rules());
    EXPECT_TRUE(widest_verdict.accepted()) << widest_verdict.error;
}

TEST(RecordValidation, SizeAndNestingAreRefusedFromTheBytesAlone) {
    // Over 64 KiB: refused as too large whatever it holds.
    const std::string big(64 * 1024 + 1, ' ');
    // The body is 65,537 spaces, one byte over the limit. It is not JSON either, so getting
    // too_large and not malformed shows that the size is judged first.
    EXPECT_EQ(validate_submission(big, rules()).kind, VerdictKind::too_large);
    EXPECT_EQ(validate_submission(big, rules()).http_status(), 413);

    // 17 levels deep inside stats: refused as too deep; 16 levels in all is fine.
    Json deep = 1;
    // The innermost value is the number 1, which adds no level; each pass wraps one more object
    // around it.
    for (int i = 0; i < 15; ++i) deep = Json{{"d", deep}};
    Json record = valid_record();
    record["stats"] = deep;  // record (1) + 15 nested objects = 16 levels
    EXPECT_TRUE(validate_submission(record.dump(), rules()).accepted());
    // One more object around the same value makes 17 levels, one past the limit.
    record["stats"] = Json{{"d", deep}};
    const SubmissionVerdict too_deep = validate_submission(record.dump(), rules());
    EXPECT_EQ(too_deep.kind, VerdictKind::too_deep);
    EXPECT_EQ(too_deep.http_status(), 400);

    // Thousands of brackets that would make a recursive parser dig deep.
    EXPECT_EQ(validate_submission(std::string(60'000, '['), rules()).kind, VerdictKind::too_deep);
    // Brackets inside strings (and escaped quotes) are text, not nesting.
    EXPECT_EQ(json_nesting_depth(R"({"a":"[[[[\"{{{{","b":[1]})", 16), 2);
}

// Covers text that does not parse, valid JSON that is not an object, and a second value after the
// first. They share the kind malformed and the prefix "body: ", because no single field can be
// named.
TEST(RecordValidation, BodiesThatAreNotOneObjectAreMalformed) {
    for (const std::string body : {"", "not json", "[1,2]", "\"text\"", "{\"a\":", "{} {}", "\xFF\xFE{}"}) {
        const SubmissionVerdict verdict = validate_submission(body, rules());
        EXPECT_EQ(verdict.kind, VerdictKind::malformed) << body;
        EXPECT_TRUE(verdict.error.starts_with("body: ")) << verdict.error;
    }
}

TEST(RecordValidation, StatsAreBoundedInBytesAndEntries) {
    SubmissionRules r = rules();
    Json record = valid_record();
    Json many = Json::object();
    // These 600 entries dump to about 6,400 bytes, well under 16384, so the entry limit is the one
    // that must answer.
    for (int i = 0; i < 600; ++i) many["k" + std::to_string(i)] = i;
    record["stats"] = many;
    EXPECT_TRUE(validate_submission(record.dump(), r).error.starts_with("stats: more than 512 entries"));
    // The reverse case: a single entry with 20,000 characters passes the entry limit and breaks
    // the byte limit. The whole body stays below 64 KiB, so the size check on the body does not
    // step in first.
    record["stats"] = Json{{"text", std::string(20'000, 'x')}};
    EXPECT_TRUE(validate_submission(record.dump(), r).error.starts_with("stats: larger than 16384 bytes"));
}

TEST(RecordValidation, Utf8CheckRefusesMalformedSequences) {
    EXPECT_TRUE(is_valid_utf8("plain ŽČ 😀"));
    // In order: an overlong two-byte form, an overlong three-byte form, a surrogate, a code point
    // above U+10FFFF, a lead byte with nothing after it, and a continuation byte on its own.
    for (const std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\x80"}) {
        // The message gives the length because the bytes themselves would not print as readable
        // text.
        EXPECT_FALSE(is_valid_utf8(bad)) << "bytes of length " << bad.size();
    }
}

}  // namespace
}  // namespace skyrend::server::testing
