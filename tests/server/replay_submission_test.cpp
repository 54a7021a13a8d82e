// Records that carry their battle's replay, sent to the real service on loopback: with
// --verify-replays the record is stored only when the game, playing the replay, finds the
// record's outcome, location and score; --require-replays refuses records without one; a
// service that checks nothing still takes a record with a replay.
#include <gtest/gtest.h>

#include "tests/server/replay_test_support.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// Posts records to a running service and checks the status, the error text and what reached the
// database. One won battle is played by the real game for the whole suite, and its bytes and claim
// are shared by the tests, which must leave them unchanged. Each test starts its own service on a
// new SQLite file, with checking and requiring of replays switched by config(). record_with() then
// pairs a replay with whatever score the test wants to claim, and that is how forgeries are made.
class ReplaySubmission : public ::testing::Test {
protected:
    // Runs once before the first test, because recording means playing a whole battle. The expert
    // autopilot with seed 5 is expected to win at location 1.
    static void SetUpTestSuite() {
        games_ = new skyrend_test::TempDir;
        won_ = new skyrend_test::Recorded(skyrend_test::record(*games_, "won", "expert", 1, 5));
    }
    static void TearDownTestSuite() {
        delete won_;
        delete games_;
    }
    // A failed game run gives back an empty Recorded instead of an error, so each test stops here
    // with a clear cause. The location is checked too, since a later case expects the words
    // "location 1, not 3".
    void SetUp() override {
        ASSERT_FALSE(won_->bytes.empty());
        ASSERT_TRUE(won_->won);
        ASSERT_EQ(won_->claim.location, 1);
    }
    // The service checks with the same binary and pack folder that the battles are recorded with;
    // a replay made under another game.ini would be refused.
    ServerConfig config(bool verify, bool require = false) const {
        ServerConfig c = test_config("sqlite:" + dir.file("scores.db"));
        c.pack_dir = SKYREND_SOURCE_PACK_DIR;
        c.game_binary = SKYREND_GAME_BIN;
        c.verify_replays = verify;
        c.require_replays = require;
        return c;
    }
    // A null replay leaves the key out altogether. The score is the claimed one and need not agree
    // with the replay.
    static Json record_with(const std::string* replay, std::int64_t score, const std::string& id) {
        Json r = valid_record(id, score);
        if (replay) r["replay"] = encode_base64(*replay);
        return r;
    }
    // googletest builds a new fixture object for each test, so the database folder is new each
    // time, while the two static members below last for the suite.
    TempDir dir;
    static skyrend_test::TempDir* games_;
    static skyrend_test::Recorded* won_;
};
skyrend_test::TempDir* ReplaySubmission::games_ = nullptr;
skyrend_test::Recorded* ReplaySubmission::won_ = nullptr;

TEST_F(ReplaySubmission, AVerifiedRecordIsStoredAndEveryForgeryIsRefusedWith422AndItsReason) {
    RunningService service(config(true));
    auto client = service.client();
    const std::string& real = won_->bytes;
    const std::string cut = real.substr(0, real.size() / 2);
    struct Case {
        const char* name;
        Json record;
        int status;
        // Text to look for in the body. An empty string is found in any body, so accepted cases
        // need no special handling.
        const char* says;
    };
    // The id and the number are changed together: a number that does not match its id is refused
    // with 400 as a malformed field, and the replay would not get to contradict the claim.
    Json elsewhere = record_with(&real, won_->claim.score, "c-elsewhere");
    elsewhere["level_id"] = LEVEL_IDS.at(2);
    elsewhere["level_number"] = 3;
    Json not_base64 = record_with(nullptr, won_->claim.score, "c-text");
    not_base64["replay"] = "not base64!";
    // Each case has its own submission id, so none can be answered as a repeat of another.
    const Case cases[] = {
        {"raisedScore", record_with(&real, won_->claim.score + 500, "c-raised"), 422, "replay: the replay scores"},
        {"location1SentAs3", elsewhere, 422, "location 1, not 3"},
        {"truncated", record_with(&cut, won_->claim.score, "c-cut"), 422, "damaged or cut short"},
        {"notBase64", not_base64, 400, "replay: must be a base64 text"},  // a malformed field, as any
        {"genuine", record_with(&real, won_->claim.score, "c-genuine"), 200, ""},
        {"noReplay", record_with(nullptr, 999, "c-none"), 200, ""},  // older games still count
    };
    for (const auto& c : cases) {
        const auto result = post_record(client, c.record.dump());
        // The result is empty when no HTTP answer arrived, so it is tested before it is
        // dereferenced.
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name << ": " << result->body;
        EXPECT_NE(result->body.find(c.says), std::string::npos) << c.name << ": " << result->body;
    }
    // Only the genuine battle and the record without a replay reached the table.
    EXPECT_EQ(service.database().submission_count(), 2);
}

TEST_F(ReplaySubmission, AVerifiedScoreIsMarkedInTheTableAndItsReplayIsGivenBackAsSent) {
    RunningService service(config(true));
    auto client = service.client();
    ASSERT_EQ(post_record(client, record_with(&won_->bytes, won_->claim.score, "m-genuine").dump())->status, 200);
    // This record goes to location 2 because the table lists one best per location; at location 1
    // the two records would compete for one entry.
    Json unchecked = record_with(nullptr, 99, "m-none");
    unchecked["level_id"] = LEVEL_IDS.at(1);
    unchecked["level_number"] = 2;
    ASSERT_EQ(post_record(client, unchecked.dump())->status, 200);
    const Json table = json_of(client.Get("/leaderboard.php"));
    ASSERT_EQ(table["levels"].size(), 2u) << table.dump();
    EXPECT_EQ(table["levels"][0]["verified"], true);
    EXPECT_EQ(table["levels"][0]["has_replay"], true);
    EXPECT_EQ(table["levels"][1]["verified"], false);  // no replay: counted, not verified
    EXPECT_EQ(table["levels"][1]["has_replay"], false);
    // The id is taken from the table's own answer, not from the record that was sent, so the
    // lookup follows the path of a client reading the table.
    const Json answer =
        json_of(client.Get("/replay.php?submission_id=" + table["levels"][0]["submission_id"].dump()));
    EXPECT_EQ(answer["verified"], true);
    // The comparison is byte for byte. A missing "replay" key becomes an empty string here, so it
    // fails the comparison instead of throwing.
    EXPECT_EQ(decode_base64(answer.value("replay", "")), won_->bytes);
}

// Space is pressed at frame 240 and released at 248, so the replay begins with a stretch in which
// the rules are on screen. Playing it back must reproduce that wait too, or the battle would part
// from its recording.
TEST_F(ReplaySubmission, ANewGamesFirstWinWhoseRulesHeldItFourSecondsIsVerified) {
    const auto first = skyrend_test::record_first_battle(*games_, "first", 6, 240);
    ASSERT_FALSE(first.bytes.empty());
    ASSERT_TRUE(first.won) << "an expert frees location 1";
    // The campaign file began with how_to_play = false, so finding it true proves that the rules
    // page did open and was sent away. Without this the test could pass on an ordinary battle.
    ASSERT_TRUE(skyrend_test::rules_marked_read(*games_, "first")) << "the battle opened on the rules";
    RunningService service(config(true));
    auto client = service.client();
    const auto result = post_record(client, record_with(&first.bytes, first.claim.score, "f-first").dump());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(service.database().submission_count(), 1);
}

TEST_F(ReplaySubmission, RequiredReplaysRefuseARecordWithoutOne) {
    RunningService service(config(true, true));
    auto client = service.client();
    const auto without = post_record(client, record_with(nullptr, 999, "r-none").dump());
    ASSERT_TRUE(without);
    // A missing replay is 422, not the 400 of a malformed field: the record itself is well formed.
    EXPECT_EQ(without->status, 422);
    EXPECT_NE(without->body.find("needs the battle's replay"), std::string::npos) << without->body;
    const auto with = post_record(client, record_with(&won_->bytes, won_->claim.score, "r-real").dump());
    ASSERT_TRUE(with);
    EXPECT_EQ(with->status, 200) << with->body;
    EXPECT_EQ(service.database().submission_count(), 1);
}

TEST_F(ReplaySubmission, AServiceThatChecksNothingStillTakesARecordWithAReplay) {
    RunningService service(config(false));
    auto client = service.client();
    // The same 500 extra points are refused with 422 when replays are verified, so a 200 here
    // shows that the claim was not compared with the replay.
    const auto result = post_record(client, record_with(&won_->bytes, won_->claim.score + 500, "n-raised").dump());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
}

// Lengths 0 to 12 pass through each padding case: no "=", one and two.
TEST(ReplayBase64, RoundTripsAndRefusesWhatIsNotBase64) {
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    const std::string bytes("\x00\x01\xfe\xff SKYRPLY", 12);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const auto back = decode_base64(encode_base64(bytes.substr(0, n)));
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(*back, bytes.substr(0, n));
    }
    // In order: a length that is not a multiple of four, padding before a letter, three padding
    // signs, a character outside the alphabet, leading padding, and data after the padding.
    for (const char* bad : {"abc", "ab=c", "a===", "ab!d", "=abc", "YQ==YQ=="}) EXPECT_FALSE(decode_base64(bad)) << bad;
}

}  // namespace
}  // namespace skyrend::server::testing
