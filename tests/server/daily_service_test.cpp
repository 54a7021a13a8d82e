// The daily challenge on the service: the window in which a day's records are taken,
// submit-daily.php and daily.php on loopback against SQLite and PostgreSQL (each client's best
// of the day, ties in the order they arrived, the top 20 and the asking client's place), and
// records checked by their replay with --verify-replays.
#include <gtest/gtest.h>

#include "server/daily_records.h"
#include "tests/server/replay_test_support.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// The fixed instant the tests count from: the window test passes offsets of it as the current
// time, and the service tests set the daily clock to noon of that day, so the results don't depend
// on the date on which the tests run.
constexpr std::int64_t JAN_4_2027 = 1'799'020'800;  // 00:00:00 UTC
constexpr std::int64_t HOUR = 3600;
// The shipped campaign's locations, for battles the real game fought.
const std::vector<std::string> PACK_LEVEL_IDS = {"zelenka_fields", "brodno_crossing", "vrana_forest", "tarsk_pass", "kovengrad_works",
                                          "port_selvo", "stary_hrad", "mirsk_refinery", "belogor_steppe", "korvan_city"};

// Starts from valid_record and adds what a daily submission needs on top, so a test can spoil one
// field and know that the refusal is about that field. The score goes into campaign_total as well;
// a test that changes one afterwards has to change the other.
Json daily_record(const std::string& id, const std::string& client, std::int64_t score,
                  const std::string& date = "2027-01-04", const std::string& player = "ACE", int level = 2) {
    Json r = valid_record(id, score, level, player);
    r["client_id"] = client;
    r["campaign_total"] = score;  // as the game sends it: a day's battle is a campaign of its own
    r["daily_date"] = date;
    r["outcome"] = "lost";
    return r;
}

// Sends the key that the service asks for. The result is empty when no HTTP answer came back, so
// callers assert it before they read the status.
httplib::Result post_daily(httplib::Client& client, const Json& record) {
    return client.Post("/submit-daily.php", {{"X-API-Key", TEST_KEY}}, record.dump(), "application/json");
}

TEST(DailyWindow, ADaysRecordsAreTakenFromItsStartToTwoDaysAfterItsEnd) {
    SubmissionRules rules;
    rules.level_ids = LEVEL_IDS;
    // One call of the validator: the time it is told, the record, and the status and error text
    // expected. An empty text is found in any string, so accepted cases check the status alone.
    struct Case {
        const char* name;
        std::int64_t now;
        Json record;
        int status;
        const char* says;
    };
    // Well formed but not in the calendar: February 2027 has 28 days, so a check of the pattern
    // alone would let it through.
    Json bad_date = daily_record("w-1", "c", 10, "2027-02-30");
    Json no_outcome = daily_record("w-2", "c", 10);
    no_outcome.erase("outcome");
    Json left = daily_record("w-3", "c", 10);
    left["outcome"] = "left";
    const Case cases[] = {
        {"aSecondBefore", JAN_4_2027 - 1, daily_record("a", "c", 10), 409, "has not begun"},
        {"itsFirstSecond", JAN_4_2027, daily_record("b", "c", 10), 200, ""},
        {"anHourAfterMidnight", JAN_4_2027 + 25 * HOUR, daily_record("c", "c", 10), 200, ""},
        {"lastSecond", JAN_4_2027 + (24 + DAILY_ACCEPT_HOURS_AFTER) * HOUR - 1, daily_record("d", "c", 10), 200, ""},
        {"closed", JAN_4_2027 + (24 + DAILY_ACCEPT_HOURS_AFTER) * HOUR, daily_record("e", "c", 10), 422, "closed"},
        {"noSuchDay", JAN_4_2027, bad_date, 400, "daily_date"},
        {"noOutcome", JAN_4_2027, no_outcome, 400, "outcome"},
        {"leftIsNoResult", JAN_4_2027, left, 400, "outcome"},
        {"aBadRecordIsStillBad", JAN_4_2027, daily_record("", "c", 10), 400, "submission_id"},
    };
    // Validation runs here without a server or database; the clock is an argument, which lets the
    // cases stand exactly one second either side of each boundary. The day lasts 24 hours and
    // DAILY_ACCEPT_HOURS_AFTER more are added: the second before that sum is still taken, the sum
    // itself is closed.
    for (const Case& c : cases) {
        const DailyVerdict v = validate_daily_submission(c.record.dump(), rules, c.now);
        EXPECT_EQ(v.http_status(), c.status) << c.name << ": " << v.error;
        EXPECT_NE(v.error.find(c.says), std::string::npos) << c.name << ": " << v.error;
    }
    EXPECT_EQ(daily_date_start("2027-01-04"), JAN_4_2027);
    // Crosses into a leap year: 365 days lead from 2027-01-04 to 2028-01-04, 31 more to February 4
    // and 25 more to February 29.
    EXPECT_EQ(daily_date_start("2028-02-29"), JAN_4_2027 + (365 + 31 + 25) * 24 * HOUR);
    // The month must have two digits; a shortened date is refused, not read leniently.
    EXPECT_FALSE(daily_date_start("2027-1-04"));
}

class DailyBoardTest : public EachDatabaseTest {};

TEST_P(DailyBoardTest, EachClientsBestRanksWithTiesInArrivalOrderAndTheAskerSeesItsPlace) {
    RunningService service(test_config(url));
    // Noon of January 4 leaves both that day and January 3 open for records, while January 1 is
    // already closed.
    service.service().set_daily_clock(JAN_4_2027 + 12 * HOUR);
    auto client = service.client();
    // The order of sending is part of the test, since equal scores rank by arrival. FIRST, SECOND
    // and FOURTH all end on 500 and must come out in that order behind THIRD's 700. The January 3
    // record, with the highest score of all, would lead the board if days were mixed.
    const Json sent[] = {
        daily_record("s1", "c1", 500, "2027-01-04", "FIRST"),
        daily_record("s2", "c2", 500, "2027-01-04", "SECOND"),
        daily_record("s3", "c3", 700, "2027-01-04", "THIRD"),
        daily_record("s4", "c1", 400, "2027-01-04", "FIRST"),   // worse: c1 keeps 500, and its place
        daily_record("s5", "c2", 500, "2027-01-04", "SECOND"),  // equal: the first 500 keeps its place
        daily_record("s6", "c4", 500, "2027-01-04", "FOURTH"),
        daily_record("s6", "c4", 900, "2027-01-04", "FOURTH"),  // the same record again: stored once
        daily_record("y1", "c9", 5000, "2027-01-03", "YESTERDAY"),
    };
    for (const Json& r : sent) {
        const auto result = post_daily(client, r);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << result->body;
    }
    // Adds 22 clients with the scores 10 to 31, all below the four above, which makes 26 players
    // and pushes the lowest of them out of the top twenty.
    for (int i = 0; i < 22; ++i) {
        const auto result = post_daily(client, daily_record("m" + std::to_string(i), "m" + std::to_string(i), 10 + i));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
    }

    const auto answer = client.Get("/daily.php?date=2027-01-04&client_id=c2");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const Json board = json_of(answer);
    EXPECT_EQ(board["ok"], true);
    EXPECT_EQ(board["date"], "2027-01-04");
    EXPECT_EQ(board["players"], 26) << "one place per client";
    ASSERT_EQ(board["top"].size(), 20u);
    // Tied clients get ranks of their own, 2, 3 and 4, not a shared one. FOURTH's 500 also shows
    // that resending s6 with 900 did not replace the stored score.
    const std::vector<std::pair<std::string, int>> first = {{"THIRD", 700}, {"FIRST", 500}, {"SECOND", 500}, {"FOURTH", 500}};
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(board["top"][i]["rank"], static_cast<int>(i + 1));
        EXPECT_EQ(board["top"][i]["player_name"], first[i].first) << i;
        EXPECT_EQ(board["top"][i]["score"], first[i].second) << i;
    }
    // Four places go to the clients above, so index 19 holds the sixteenth best of the added ones:
    // 31 down by 15 is 16.
    EXPECT_EQ(board["top"][19]["score"], 31 - 15) << "the best twenty, no more";
    EXPECT_EQ(board["you"]["rank"], 3);
    EXPECT_EQ(board["you"]["score"], 500);

    // m0 sent 10, the lowest score of the day, so it is last of the 26.
    const Json last = json_of(client.Get("/daily.php?date=2027-01-04&client_id=m0"));
    EXPECT_EQ(last["you"]["rank"], 26) << "a place outside the top twenty is still told";
    // A client with no record that day gets a null place and not an error.
    const Json stranger = json_of(client.Get("/daily.php?date=2027-01-04&client_id=nobody"));
    EXPECT_TRUE(stranger["you"].is_null());
    const Json yesterday = json_of(client.Get("/daily.php?date=2027-01-03"));
    EXPECT_EQ(yesterday["players"], 1);
    EXPECT_EQ(yesterday["top"][0]["player_name"], "YESTERDAY");
    const auto bad = client.Get("/daily.php?date=tomorrow");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    const auto closed = post_daily(client, daily_record("old", "c1", 9999, "2027-01-01"));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, 422) << closed->body;
    // Posted directly instead of through post_daily, because that helper adds the key.
    const auto no_key = client.Post("/submit-daily.php", daily_record("k", "c1", 1).dump(), "application/json");
    ASSERT_TRUE(no_key);
    EXPECT_EQ(no_key->status, 401);
}

// Runs the board test once per dialect, as ranking and tie order must agree in both; the lambda
// gives each run a readable name in place of an index.
INSTANTIATE_TEST_SUITE_P(BothDatabases, DailyBoardTest, ::testing::Values(SqlDialect::sqlite, SqlDialect::postgresql),
                         [](const auto& info) { return info.param == SqlDialect::sqlite ? "SQLite" : "PostgreSQL"; });

// A daily battle the game fought, sent with its replay to a service that plays it back.
class DailyReplayTest : public ::testing::Test {
protected:
    // The battles are fought once for the whole suite and shared through static pointers, so tests
    // must only read them. The directory is created first because both recordings are made in it.
    static void SetUpTestSuite() {
        games_ = new skyrend_test::TempDir;
        daily_ = new skyrend_test::Recorded(skyrend_test::record_battle(*games_, "daily", "novice", "--daily 2027-01-04", 3));
        campaign_ = new skyrend_test::Recorded(skyrend_test::record(*games_, "campaign", "expert", 1, 5));
    }
    static void TearDownTestSuite() {
        delete daily_;
        delete campaign_;
        delete games_;
    }
    // The level ids are replaced by the shipped campaign's, since claim_of takes its level_id from
    // that list. The scores go into the test's own directory, not the shared one of the
    // recordings.
    ServerConfig config() const {
        ServerConfig c = test_config("sqlite:" + dir.file("scores.db"));
        c.rules.level_ids = PACK_LEVEL_IDS;
        c.pack_dir = SKYREND_SOURCE_PACK_DIR;
        c.game_binary = SKYREND_GAME_BIN;
        c.verify_replays = true;
        return c;
    }
    // Builds the honest claim for a recorded battle; forgeries are made by changing its result or
    // passing another date. Locations count from 1 and the list from 0, so location 1 gives
    // zelenka_fields, and at() throws for a location outside the list. The client id comes from
    // the record id, which makes each claim a separate player. A null replay leaves the field out.
    static Json claim_of(const skyrend_test::Recorded& battle, const std::string& id, const std::string& date,
                         const std::string* replay) {
        Json r = daily_record(id, "c-" + id, battle.claim.score, date);
        r["level_number"] = battle.claim.location;
        r["level_id"] = PACK_LEVEL_IDS.at(static_cast<std::size_t>(battle.claim.location - 1));
        r["outcome"] = battle.won ? "won" : "lost";
        if (replay) r["replay"] = encode_base64(*replay);
        return r;
    }
    TempDir dir;
    static skyrend_test::TempDir* games_;
    static skyrend_test::Recorded* daily_;
    static skyrend_test::Recorded* campaign_;
};
skyrend_test::TempDir* DailyReplayTest::games_ = nullptr;
skyrend_test::Recorded* DailyReplayTest::daily_ = nullptr;
skyrend_test::Recorded* DailyReplayTest::campaign_ = nullptr;

TEST_F(DailyReplayTest, AGenuineDayIsStoredAndForgeriesAreRefusedWithTheirReason) {
    ASSERT_FALSE(daily_->bytes.empty());
    ASSERT_FALSE(campaign_->bytes.empty());
    RunningService service(config());
    service.service().set_daily_clock(JAN_4_2027 + 12 * HOUR);
    auto client = service.client();
    const std::string& real = daily_->bytes;
    // Score and total are raised together, so the record agrees with itself and only the replay
    // contradicts it.
    Json raised = claim_of(*daily_, "raised", "2027-01-04", &real);
    raised["score"] = daily_->claim.score + 100;
    raised["campaign_total"] = daily_->claim.score + 100;
    Json flipped = claim_of(*daily_, "flipped", "2027-01-04", &real);
    // Turned round from the recorded result, so the claim is false whether the game won or lost
    // the battle.
    flipped["outcome"] = daily_->won ? "lost" : "won";
    struct Case {
        const char* name;
        Json record;
        int status;
        const char* says;
    };
    // January 3 is still open at this clock, so the anotherDay case is refused for its replay and
    // not for a closed window. The genuine claim goes last, after four refusals.
    const Case cases[] = {
        {"raisedScore", raised, 422, "replay: the replay scores"},
        {"otherOutcome", flipped, 422, "replay: the replay's battle was"},
        {"anotherDay", claim_of(*daily_, "day", "2027-01-03", &real), 422, "daily challenge of 2027-01-04, not 2027-01-03"},
        {"aCampaignBattle", claim_of(*campaign_, "campaign", "2027-01-04", &campaign_->bytes), 422,
         "not of the daily challenge"},
        {"genuine", claim_of(*daily_, "genuine", "2027-01-04", &real), 200, ""},
    };
    for (const Case& c : cases) {
        const auto result = post_daily(client, c.record);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name << ": " << result->body;
        EXPECT_NE(result->body.find(c.says), std::string::npos) << c.name << ": " << result->body;
    }
    const Json board = json_of(client.Get("/daily.php?date=2027-01-04&client_id=c-genuine"));
    // Each forgery has its own client id, so one that was stored by mistake would raise this count
    // above 1.
    EXPECT_EQ(board["players"], 1) << "only the genuine battle reached the board";
    EXPECT_EQ(board["you"]["score"], daily_->claim.score);

    // And the daily battle's replay sent as a campaign record is no campaign battle.
    Json as_campaign = valid_record("as-campaign", daily_->claim.score, 1);
    // Builds a claim without a replay only to read the level id that belongs to the battle's
    // location; id and number are then both the battle's own.
    as_campaign["level_id"] = claim_of(*daily_, "x", "2027-01-04", nullptr)["level_id"];
    as_campaign["level_number"] = daily_->claim.location;
    as_campaign["replay"] = encode_base64(real);
    const auto campaign = post_record(client, as_campaign.dump());
    ASSERT_TRUE(campaign);
    EXPECT_EQ(campaign->status, 422) << campaign->body;
}

}  // namespace
}  // namespace skyrend::server::testing
