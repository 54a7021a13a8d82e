// Verified scores and kept replays, on a temporary SQLite file and on a real PostgreSQL started
// for the test: the flag and the replay stored with a record and named by the table, a database
// of the schema before them migrated in place (its records unverified), and replay.php over
// real HTTP on loopback (a kept replay, an unknown record, ids that are no whole number).
#include <gtest/gtest.h>

#include "server/replay_verifier.h"
#include "server/sql_connection.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// A replay's bytes as the game writes them: binary, with NULs and high bytes.
const std::string REPLAY_BYTES = std::string("SKYRPLY\x01\x00\xff\x80 battle", 19);

// Builds a row the way the server would: the JSON goes through validate_submission, so the derived
// fields come from the same rules as a posted record. The arguments must form a record those rules
// accept, because the verdict is dereferenced directly. An empty `replay` stays an empty string,
// which the table then reports as no replay. Every row shares one received_at, so no test may rely
// on arrival time to order them.
StoredSubmission stored(const std::string& id, std::int64_t score, int level, const std::string& player,
                        bool verified = false, const std::string& replay = "") {
    SubmissionRules rules;
    rules.level_ids = LEVEL_IDS;
    auto verdict = validate_submission(valid_record(id, score, level, player).dump(), rules);
    return {.record = *verdict.submission,
            .address = "127.0.0.1",
            .received_at = 1767000000,
            .verified = verified,
            .replay_base64 = replay.empty() ? std::string() : encode_base64(replay)};
}

// Each TEST_P on this class runs once per dialect listed at the instantiation below, with open()
// and `url` from the base leading to that run's database.
class VerifiedStorage : public EachDatabaseTest {};

TEST_P(VerifiedStorage, TheFlagAndTheReplayAreStoredWithARecordAndNamedByTheTable) {
    auto db = open();
    db->migrate();
    // One record per level, so each is the best of its own level whatever its score, and levels[0]
    // to levels[2] belong to levels 1 to 3. Between them they cover neither flag nor replay, both,
    // and a replay without the flag, which shows that the two are stored independently.
    db->insert_submissions({stored("plain", 900, 1, "PLAIN"), stored("checked", 700, 2, "CHECKED", true, REPLAY_BYTES),
                            stored("sent", 500, 3, "SENT", false, REPLAY_BYTES)});
    // A repeat of a record carries nothing new, its flag and replay included.
    db->insert_submissions({stored("plain", 900, 1, "PLAIN", true, REPLAY_BYTES)});

    const LeaderboardTable table = db->leaderboard(1, LEVEL_IDS);
    // A fatal check, because the loop below indexes three entries.
    ASSERT_EQ(table.levels.size(), 3u);
    struct Expected {
        const char* player;
        bool verified;
        bool has_replay;
    };
    const Expected expected[] = {{"PLAIN", false, false}, {"CHECKED", true, true}, {"SENT", false, true}};
    for (std::size_t i = 0; i < 3; ++i) {
        const BestScore& best = table.levels[i].best;
        EXPECT_EQ(best.player_name, expected[i].player);
        EXPECT_EQ(best.verified, expected[i].verified) << expected[i].player;
        EXPECT_EQ(best.has_replay, expected[i].has_replay) << expected[i].player;
        EXPECT_GT(best.row_id, 0) << expected[i].player;
        const std::optional<StoredReplay> kept = db->replay(best.row_id);
        // The table's has_replay and what replay() returns must agree, or a client would be
        // offered a replay that cannot be fetched. The check is fatal since the lines below read
        // `kept`.
        ASSERT_EQ(kept.has_value(), expected[i].has_replay) << expected[i].player;
        // PLAIN ends here: its has_replay is false and the lookup came back empty, so there is no
        // replay to compare.
        if (!kept) continue;
        EXPECT_EQ(decode_base64(kept->replay_base64), REPLAY_BYTES);
        EXPECT_EQ(kept->player_name, expected[i].player);
        EXPECT_EQ(kept->level_id, LEVEL_IDS.at(i));
        EXPECT_EQ(kept->verified, expected[i].verified);
    }
    // An id far past the three rows just inserted, so no row can answer to it.
    EXPECT_FALSE(db->replay(table.levels[1].best.row_id + 1000));
    // A hidden record's replay is no longer given out.
    const std::int64_t sent_row = table.levels[2].best.row_id;
    db->hide_submissions({.player_name = "SENT", .client_id = ""});
    // The row id was taken before the hiding and answered with a replay in the loop above, so an
    // empty result here can only come from the hiding.
    EXPECT_FALSE(db->replay(sent_row));
}

TEST_P(VerifiedStorage, ADatabaseOfTheSchemaBeforeIsMigratedInPlaceWithItsRecordsUnverified) {
    {
        auto db = open();
        // Stops the migration at version 3, which leaves the older tables for the row below. The
        // enclosing block closes both connections before the database is opened again.
        db->migrate(3);
        // The row goes in through a plain SQL connection because insert_submissions takes a
        // StoredSubmission, which carries the flag and the replay this schema does not know.
        auto raw = open_sql_connection(*parse_database_url(url));
        // A row the way the servers before wrote it: no flag, no replay.
        raw->query("INSERT INTO submissions (submission_id, player_name, level_id, level_number, level_name, score,"
                   " campaign_total, game_version, campaign_data_version, client_id, device_platform, stats,"
                   " created_at, received_at, address) VALUES ('old', 'VETERAN', 'zelenka_fields', 1, 'Z', 321,"
                   " 321, '0.1.0', 1, 'c', 'linux', '{}', '2026-01-01 00:00:00', 0, '127.0.0.1')");
    }
    auto db = open();
    db->migrate();
    // Compared with the constant and not a fixed number, so the test keeps covering the way from
    // version 3 when later versions are added.
    EXPECT_EQ(db->schema_version(), ScoreDatabase::SCHEMA_VERSION);
    LeaderboardTable table = db->leaderboard(1, LEVEL_IDS);
    // Levels without a record are left out of the table: one stored row gives one entry, though
    // LEVEL_IDS names more levels.
    ASSERT_EQ(table.levels.size(), 1u);
    EXPECT_EQ(table.levels[0].best.player_name, "VETERAN");
    EXPECT_FALSE(table.levels[0].best.verified);
    EXPECT_FALSE(table.levels[0].best.has_replay);
    EXPECT_FALSE(db->replay(table.levels[0].best.row_id));
    // New records go on beside it as before.
    db->insert_submissions({stored("new", 400, 2, "NEWCOMER", true, REPLAY_BYTES)});
    // The table is a snapshot, so it is read again after the insert. VETERAN still holds levels[0]
    // with level 1, and the newcomer's level 2 becomes levels[1].
    table = db->leaderboard(1, LEVEL_IDS);
    ASSERT_EQ(table.levels.size(), 2u);
    EXPECT_TRUE(table.levels[1].best.verified);
    EXPECT_TRUE(db->replay(table.levels[1].best.row_id));
}

TEST_P(VerifiedStorage, ReplayPhpAnswersAKeptReplayAndRefusesUnknownAndMalformedIds) {
    RunningService service(test_config(url));
    auto client = service.client();
    Json with_replay = valid_record("with", 800, 1, "WATCHED");
    // The bytes hold a NUL and values that are not valid UTF-8, which a JSON string cannot carry
    // as they are, so they travel as base64.
    with_replay["replay"] = encode_base64(REPLAY_BYTES);
    ASSERT_EQ(post_record(client, with_replay.dump())->status, 200);
    ASSERT_EQ(post_record(client, valid_record("without", 600, 2, "UNSEEN").dump())->status, 200);

    // The table names the record whose replay is kept; this service checks none, so neither is
    // verified.
    const Json table = json_of(client.Get("/leaderboard.php"));
    ASSERT_EQ(table["levels"].size(), 2u) << table.dump();
    const Json& watched = table["levels"][0];
    EXPECT_EQ(watched["has_replay"], true);
    EXPECT_EQ(watched["verified"], false);
    EXPECT_EQ(table["levels"][1]["has_replay"], false);
    // The table's submission_id is the number of the stored row, not the text id "with" that was
    // posted. This number is what replay.php expects.
    const std::int64_t watched_id = watched["submission_id"];
    const std::int64_t unseen_id = table["levels"][1]["submission_id"];

    const auto kept = client.Get("/replay.php?submission_id=" + std::to_string(watched_id));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 200) << kept->body;
    const Json answer = json_of(kept);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["player_name"], "WATCHED");
    EXPECT_EQ(answer["level_id"], "zelenka_fields");
    EXPECT_EQ(answer["score"], 800);
    // A missing "replay" gives the default empty string, so the comparison fails with a message
    // where indexing could throw.
    EXPECT_EQ(decode_base64(answer.value("replay", "")), REPLAY_BYTES);

    struct Case {
        std::string query;
        int status;
        const char* says;
    };
    // A well-formed id without a kept replay gets 404, and anything else gets 400. Zero and -1 are
    // refused although they are whole numbers. %2B1 arrives as "+1", so a sign is refused too, and
    // the id of 23 nines exceeds the 19 digits a signed 64-bit integer can hold, so it must be
    // refused and not wrapped or clamped.
    const Case cases[] = {
        {"?submission_id=" + std::to_string(unseen_id), 404, "no replay is kept"},  // stored, without one
        {"?submission_id=987654", 404, "no replay is kept"},
        {"", 400, "submission_id: must be a whole number"},
        {"?submission_id=", 400, "submission_id: must be a whole number"},
        {"?submission_id=0", 400, "submission_id: must be a whole number"},
        {"?submission_id=-1", 400, "submission_id: must be a whole number"},
        {"?submission_id=%2B1", 400, "submission_id: must be a whole number"},
        {"?submission_id=1.0", 400, "submission_id: must be a whole number"},
        {"?submission_id=1%20OR%201%3D1", 400, "submission_id: must be a whole number"},
        {"?submission_id=1'%3B%20DROP%20TABLE%20submissions%3B--", 400, "submission_id: must be a whole number"},
        {"?submission_id=99999999999999999999999", 400, "submission_id: must be a whole number"},
        {"?submission_id=0x10", 400, "submission_id: must be a whole number"},
    };
    for (const Case& c : cases) {
        const auto result = client.Get("/replay.php" + c.query);
        ASSERT_TRUE(result) << c.query;
        EXPECT_EQ(result->status, c.status) << c.query << ": " << result->body;
        const Json body = json_of(result);
        EXPECT_EQ(body["ok"], false) << c.query;
        // Only a part of the message is matched, so the wording around it can change freely.
        EXPECT_NE(body.value("error", "").find(c.says), std::string::npos) << c.query << ": " << result->body;
    }
    EXPECT_EQ(service.database().submission_count(), 2);  // nothing in an id reached the SQL
    const auto posted = client.Post("/replay.php?submission_id=1", "", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);
}

// The lambda supplies the test name suffix. GoogleTest accepts only unique names of letters,
// digits and underscores, and every dialect but SQLite is named PostgreSQL here, so a third
// dialect needs a name of its own.
INSTANTIATE_TEST_SUITE_P(BothDatabases, VerifiedStorage, ::testing::Values(SqlDialect::sqlite, SqlDialect::postgresql),
                         [](const auto& info) { return info.param == SqlDialect::sqlite ? "SQLite" : "PostgreSQL"; });

// The directory is a member, so it outlives the service each test body creates in it: the service
// stops before its database file is removed.
class ReplayReads : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(ReplayReads, ShareTheLeaderboardFetchBucketOfTheirAddress) {
    ServerConfig c = test_config("sqlite:" + dir.file("scores.db"));
    // A bucket of 3 that hardly refills while the test runs: one leaderboard fetch and two replay
    // reads empty it, and the fourth request gets 429. The two 404 answers count as well, so
    // asking for unknown ids is not free.
    c.fetch_limit = {0.001, 3.0};
    RunningService service(c);
    auto client = service.client();
    EXPECT_EQ(client.Get("/leaderboard.php")->status, 200);
    EXPECT_EQ(client.Get("/replay.php?submission_id=1")->status, 404);
    EXPECT_EQ(client.Get("/replay.php?submission_id=2")->status, 404);
    const auto refused = client.Get("/replay.php?submission_id=3");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
    // The leaderboard was fetched only once before, so its refusal shows that the replay reads
    // drew on the same bucket.
    EXPECT_EQ(client.Get("/leaderboard.php")->status, 429);
}

TEST_F(ReplayReads, AReplayOverTheSizeKeptStoresTheRecordWithoutIt) {
    RunningService service(test_config("sqlite:" + dir.file("scores.db")));
    auto client = service.client();
    Json big = valid_record("big", 800, 1, "LONG");
    // 40 * 1024 is 40960 bytes, which base64 turns into 54616 characters. That leaves room for the
    // record's other fields below 65536, so the replay's own limit is tested and not the body's.
    big["replay"] = encode_base64(std::string(40 * 1024, 'r'));  // within the body's 64 KiB, over the 32 KiB kept
    const auto result = post_record(client, big.dump());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
    const Json table = json_of(client.Get("/leaderboard.php"));
    ASSERT_EQ(table["levels"].size(), 1u);
    EXPECT_EQ(table["levels"][0]["has_replay"], false);
    // dump() writes the number as bare digits, which is the form the query needs.
    EXPECT_EQ(client.Get("/replay.php?submission_id=" + table["levels"][0]["submission_id"].dump())->status, 404);
}

}  // namespace
}  // namespace skyrend::server::testing
