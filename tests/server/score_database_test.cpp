// The scores database on both kinds of storage: the same tests run on a temporary SQLite file
// and on a real PostgreSQL started for the test. Also two servers sharing one PostgreSQL.
#include <gtest/gtest.h>

#include <atomic>
#include <tuple>

#include "server/sql_connection.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// Exercises the scores database through its own interface and, further down, through running
// services. Rows come from stored(), which passes a record through the real validation, or from
// raw SQL when a test needs rows as an older schema held them. The StorageTest cases run once for
// each kind of database; the later ones are about several servers, pooled connections and a
// database that restarts or hangs. Tests that start at an old schema must write their rows before
// calling migrate() again, since the upgrade is what they examine. The arguments must form a valid
// record, because the verdict is dereferenced directly.
StoredSubmission stored(const std::string& id, std::int64_t score, int level, const std::string& player,
                        std::int64_t campaign = 1) {
    Json record = valid_record(id, score, level, player);
    record["campaign_data_version"] = campaign;
    SubmissionRules rules;
    rules.level_ids = LEVEL_IDS;
    auto verdict = validate_submission(record.dump(), rules);
    // Each row gets the same receiving time, so when two scores are equal the time cannot decide
    // and the order of insertion has to.
    return {.record = *verdict.submission, .address = "127.0.0.1", .received_at = 1767000000};
}

// The open() and url used in these tests come from the base class, so no test names the kind of
// database it runs on.
class StorageTest : public EachDatabaseTest {};

TEST_P(StorageTest, RepeatedSubmissionIdsAreStoredOnceAndTheTableRanksTies) {
    auto db = open();
    db->migrate();
    EXPECT_EQ(db->schema_version(), ScoreDatabase::SCHEMA_VERSION);
    // The batch repeats "a" within itself, so duplicates must be caught inside one call as well as
    // between calls. The answer has one flag per record in the order given: the third is false,
    // and the higher score 999 does not replace the stored 500.
    const auto first = db->insert_submissions({stored("a", 500, 1, "FIRST"), stored("b", 500, 1, "SECOND"),
                                               stored("a", 999, 1, "AGAIN"), stored("c", 700, 2, "TWO"),
                                               stored("d", 800, 2, "OLD", 7)});
    EXPECT_EQ(first, (std::vector<bool>{true, true, false, true, true}));
    // The id alone decides what is a repeat; here the score and the player differ and the row is
    // still refused.
    EXPECT_EQ(db->insert_submissions({stored("b", 1, 1, "X")}), std::vector<bool>{false});
    // Five records minus the repeated "a" make 4, and the second call added none.
    EXPECT_EQ(db->submission_count(), 4);

    // The table covers one campaign data version. OLD scored 800 at location 2 under version 7, so
    // in version 1 the best there is TWO with 700.
    const LeaderboardTable table = db->leaderboard(1, LEVEL_IDS);
    ASSERT_TRUE(table.global_best);
    EXPECT_EQ(table.global_best->player_name, "TWO");
    ASSERT_EQ(table.levels.size(), 2u);
    EXPECT_EQ(table.levels[0].level_id, "zelenka_fields");
    EXPECT_EQ(table.levels[0].best.player_name, "FIRST");  // the earlier of two equal scores
    EXPECT_EQ(table.levels[1].best.score, 700);
    // No row belongs to version 3, and an empty table has no global best instead of one with score
    // 0.
    EXPECT_FALSE(db->leaderboard(3, LEVEL_IDS).global_best);
}

TEST_P(StorageTest, HiddenPlayersLeaveTheTableButTheirIdsStayKnown) {
    auto db = open();
    db->migrate();
    db->insert_submissions({stored("a", 900, 1, "CHEAT"), stored("b", 400, 1, "FAIR")});
    // An empty field in the selector sets no condition: these rows do have a client id and are
    // still found by name alone.
    EXPECT_EQ(db->list_submissions({.player_name = "CHEAT", .client_id = ""}).size(), 1u);
    EXPECT_EQ(db->hide_submissions({.player_name = "CHEAT", .client_id = ""}), 1);
    // The count covers rows that change, so hiding the same player again gives 0.
    EXPECT_EQ(db->hide_submissions({.player_name = "CHEAT", .client_id = ""}), 0);
    EXPECT_TRUE(db->list_submissions({.player_name = "CHEAT", .client_id = ""})[0].hidden);
    EXPECT_EQ(db->leaderboard(1, LEVEL_IDS).levels.at(0).best.player_name, "FAIR");
    // The hidden row keeps its submission id taken, so sending the record again cannot bring the
    // score back.
    EXPECT_EQ(db->insert_submissions({stored("a", 900, 1, "CHEAT")}), std::vector<bool>{false});
    // Names are data, never SQL.
    EXPECT_EQ(db->hide_submissions({.player_name = "x' OR '1'='1", .client_id = ""}), 0);
    // Both players share the client id of valid_record(), so choosing by client finds the hidden
    // row and the visible one.
    EXPECT_EQ(db->list_submissions({.player_name = "", .client_id = "1767000000-42"}).size(), 2u);
}

// The client id is put in after validation, so it is stored as given without passing the record
// check.
StoredSubmission from_client(const std::string& id, std::int64_t score, int level, const std::string& player,
                             const std::string& client) {
    StoredSubmission s = stored(id, score, level, player);
    s.record.client_id = client;
    return s;
}

TEST_P(StorageTest, CampaignTotalsFollowTheStoredBestsThroughAnUpgradeHidingAndABan) {
    auto db = open();
    // Stops at schema 2, so the rows below are in place when the later steps run.
    db->migrate(2);
    // Rows stored by the previous schema, with a claimed total that means nothing.
    auto raw = open_sql_connection(*parse_database_url(url));
    // Two rows share a location, so a plain sum would be 750 and the claimed total 999999; the
    // right answer, 500, differs from both.
    for (const auto& [id, level, score] : {std::tuple{"old-1", "zelenka_fields", 300}, std::tuple{"old-2", "brodno_crossing", 200},
                                           std::tuple{"old-3", "zelenka_fields", 250}}) {
        raw->query("INSERT INTO submissions (submission_id, player_name, level_id, level_number, level_name, score,"
                   " campaign_total, game_version, campaign_data_version, client_id, device_platform, stats, created_at,"
                   " received_at, address) VALUES ($1, 'VETERAN', $2, 1, 'x', $3, 999999, '0.1.0', 1, 'old-client',"
                   " 'linux', '{}', '2026-12-30 09:15:00', 1767000000, '127.0.0.1')",
                   {std::string(id), std::string(level), std::int64_t{score}});
    }
    // Closes the extra connection first, so that it cannot stand in the way of the schema change.
    raw.reset();
    db->migrate();
    // Asks the database anew at each call, so every check below sees the effect of the step just
    // before it.
    const auto best = [&] { return db->leaderboard(1, LEVEL_IDS).global_best; };
    ASSERT_TRUE(best());
    EXPECT_EQ(best()->score, 500);  // 300 + 200: the best of each location, once
    EXPECT_EQ(best()->player_name, "VETERAN");

    // The bests are 400 at location 1 and 350 at location 2, together 750. The third row, 100 at
    // location 1, is below the best there and must not add to the total.
    db->insert_submissions({from_client("n1", 400, 1, "RISING", "new-client"), from_client("n2", 350, 2, "RISING", "new-client"),
                            from_client("n3", 100, 1, "RISING", "new-client")});
    ASSERT_TRUE(best());
    EXPECT_EQ(best()->score, 750);
    EXPECT_EQ(best()->player_name, "RISING");

    // All three rows of the client are hidden, the one that did not count included. The lead must
    // then fall back to VETERAN's 500, so the totals have to follow the rows that remain visible.
    EXPECT_EQ(db->hide_submissions({.player_name = "", .client_id = "new-client"}), 3);
    ASSERT_TRUE(best());
    EXPECT_EQ(best()->score, 500);
    // The ban also takes the client's three stored rows out of the table. No visible row is left,
    // so there is no global best at all.
    EXPECT_EQ(db->ban_client("old-client", 1767000001), 3);
    EXPECT_FALSE(best());
    EXPECT_EQ(db->banned_clients(), std::vector<std::string>{"old-client"});
}

TEST_P(StorageTest, ClientVersionsOnlyRiseAndANewCampaignIsShared) {
    auto db = open();
    db->migrate();
    // Each call returns the version now held for the client, not the one it passed in: 2 is
    // stored, 1 leaves it at 2, and 5 raises it.
    EXPECT_EQ(db->remember_client_version("c1", 2, 1), 2);
    EXPECT_EQ(db->remember_client_version("c1", 1, 2), 2);
    EXPECT_EQ(db->remember_client_version("c1", 5, 3), 5);
    // Before a campaign is started the value is absent, which is different from version 0.
    EXPECT_FALSE(db->started_campaign_data_version());
    db->start_campaign_data_version(3);
    EXPECT_EQ(open()->started_campaign_data_version(), 3);  // another connection, another server
}

TEST_P(StorageTest, AnOlderSchemaIsMigratedKeepingItsRowsAndANewerOneIsRefused) {
    {
        // The inner block closes both connections before the upgrade starts, as when an old server
        // has been shut down.
        auto db = open();
        db->migrate(1);
        EXPECT_EQ(db->schema_version(), 1);
        // Version 1 had no hidden flag; write a row the way that server did.
        auto conn = open_sql_connection(*parse_database_url(url));
        conn->query("INSERT INTO submissions (submission_id, player_name, level_id, level_number, level_name, score,"
                    " campaign_total, game_version, campaign_data_version, client_id, device_platform, stats,"
                    " created_at, received_at, address) VALUES ('old', 'VETERAN', 'zelenka_fields', 1, 'Z', 321,"
                    " 321, '0.1.0', 1, 'c', 'linux', '{}', '2026-01-01 00:00:00', 0, '127.0.0.1')");
    }
    auto db = open();
    db->migrate();
    db->migrate();  // a second server starting finds nothing to do
    EXPECT_EQ(db->schema_version(), ScoreDatabase::SCHEMA_VERSION);
    // The old row was written before rows could be hidden, so the upgrade must leave it visible.
    EXPECT_EQ(db->leaderboard(1, LEVEL_IDS).levels.at(0).best.player_name, "VETERAN");

    // Plays the part of a database already upgraded by a later server. The migration must throw
    // and not carry on with a schema it does not know.
    open_sql_connection(*parse_database_url(url))->query("UPDATE schema_version SET version = 99");
    EXPECT_THROW(open()->migrate(), SqlError);
}

TEST_P(StorageTest, AnUpgradeKeepsEachLocationsBestAndThePlayerCommandsWithoutTheirIndex) {
    auto db = open();
    // Stops at schema 4, which already has the hidden column but not yet the later steps this test
    // is about.
    db->migrate(4);
    // Rows as the previous schema stored them (in this order, so their ids rise): a tie, a
    // hidden row above every other, one player's rows under two clients.
    struct Row {
        const char* id;
        const char* player;
        const char* client;
        const char* level;
        std::int64_t score;
        int hidden;
    };
    auto raw = open_sql_connection(*parse_database_url(url));
    // r1, r2 and r6 tie at 600 in zelenka_fields, with r3 hidden above them at 9000. ACE sent rows
    // from two clients, c-1 and c-4, so a search by name cannot rely on the client id.
    for (const Row& r : {Row{"r1", "ACE", "c-1", "zelenka_fields", 600, 0}, Row{"r2", "BEE", "c-2", "zelenka_fields", 600, 0},
                         Row{"r3", "SHADY", "c-3", "zelenka_fields", 9000, 1}, Row{"r4", "ACE", "c-4", "brodno_crossing", 300, 0},
                         Row{"r5", "BEE", "c-2", "brodno_crossing", 250, 0}, Row{"r6", "ACE", "c-1", "zelenka_fields", 600, 0}}) {
        raw->query("INSERT INTO submissions (submission_id, player_name, level_id, level_number, level_name, score,"
                   " campaign_total, game_version, campaign_data_version, client_id, device_platform, stats, created_at,"
                   " received_at, address, hidden) VALUES ($1, $2, $3, 1, 'x', $4, 0, '0.1.0', 1, $5, 'linux', '{}',"
                   " '2026-12-30 09:15:00', 1767000000, '127.0.0.1', $6)",
                   {std::string(r.id), std::string(r.player), std::string(r.level), r.score, std::string(r.client),
                    std::int64_t{r.hidden}});
    }
    // The raw connection is closed before the schema changes under it.
    raw.reset();
    db->migrate();

    const auto ids_of = [](const std::vector<SubmissionSummary>& list) {
        std::vector<std::string> ids;
        for (const auto& s : list) ids.push_back(s.submission_id);
        return ids;
    };
    // Looks the location up by id, because one without a visible row is missing from the table and
    // the positions of the others would shift. That absence is reported as "none".
    const auto best_of = [&](std::size_t level) {
        const LeaderboardTable table = db->leaderboard(1, LEVEL_IDS);
        for (const auto& l : table.levels) {
            if (l.level_id == LEVEL_IDS.at(level)) return l.best.player_name + " " + std::to_string(l.best.score);
        }
        return std::string("none");
    };
    // r1, r2 and r6 are equal, so r1 wins by being first.
    EXPECT_EQ(best_of(0), "ACE 600");  // the earliest of three equal scores; the hidden one never
    EXPECT_EQ(best_of(1), "ACE 300");
    // The player commands find every row of a name, whichever client sent it, in order.
    EXPECT_EQ(ids_of(db->list_submissions({.player_name = "ACE", .client_id = ""})),
              (std::vector<std::string>{"r1", "r4", "r6"}));
    EXPECT_EQ(ids_of(db->list_submissions({.player_name = "NOBODY", .client_id = ""})), std::vector<std::string>{});

    // Later rows: an equal score never takes a best from an earlier row, a higher one does.
    db->insert_submissions({from_client("n1", 600, 1, "LATE", "c-5"), from_client("n2", 301, 2, "HIGH", "c-5")});
    // LATE equals the best with 600 but came later, so ACE keeps the place, while HIGH passes 300
    // by one point.
    EXPECT_EQ(best_of(0), "ACE 600");
    EXPECT_EQ(best_of(1), "HIGH 301");

    // One hiding step: whom to hide, how many rows that changes, and the best expected at each
    // location afterwards.
    struct Step {
        PlayerSelector who;
        std::int64_t hidden;
        std::string zelenka, brodno;
    };
    // The steps build on one another, so their order matters. Hiding ACE takes r1, r4 and r6 and
    // moves zelenka_fields to r2. Hiding HIGH drops brodno_crossing from 301 to BEE's 250. Hiding
    // BEE takes r2 and r5, which leaves LATE in the first location and nobody in the second.
    for (const Step& step : {Step{{.player_name = "ACE", .client_id = ""}, 3, "BEE 600", "HIGH 301"},
                             Step{{.player_name = "HIGH", .client_id = ""}, 1, "BEE 600", "BEE 250"},
                             Step{{.player_name = "BEE", .client_id = ""}, 2, "LATE 600", "none"}}) {
        // Names the current step in any failure, since the checks below are the same for each of
        // them.
        SCOPED_TRACE(step.who.player_name);
        EXPECT_EQ(db->hide_submissions(step.who), step.hidden);
        EXPECT_EQ(best_of(0), step.zelenka);
        EXPECT_EQ(best_of(1), step.brodno);
    }
    // The player commands still list hidden rows; hiding affects the table and does not delete.
    EXPECT_EQ(db->list_submissions({.player_name = "ACE", .client_id = ""}).size(), 3u);
}

// Runs each StorageTest once per dialect. The lambda gives the runs readable names instead of
// numbers.
INSTANTIATE_TEST_SUITE_P(BothDatabases, StorageTest, ::testing::Values(SqlDialect::sqlite, SqlDialect::postgresql),
                         [](const auto& info) { return info.param == SqlDialect::sqlite ? "SQLite" : "PostgreSQL"; });

TEST(TwoServersOnePostgres, SubmissionsThroughEitherShowInTheTableOfBoth) {
    std::string error;
    auto postgres = PostgresInstance::start(error);
    ASSERT_TRUE(postgres) << error;
    // Both start at once and migrate the same empty database.
    std::unique_ptr<RunningService> one, two;
    // Each thread fills its own pointer, and nothing reads either one until both joins are done.
    // Starting them in parallel makes the two migrations compete, and the loser must find the work
    // done instead of failing.
    std::thread start_one([&] { one = std::make_unique<RunningService>(test_config(postgres->url())); });
    std::thread start_two([&] { two = std::make_unique<RunningService>(test_config(postgres->url())); });
    start_one.join();
    start_two.join();
    auto a = one->client();
    auto b = two->client();
    ASSERT_EQ(post_record(a, valid_record("via-one", 300, 1, "ONE").dump())->status, 200);
    ASSERT_EQ(post_record(b, valid_record("via-two", 800, 2, "TWO").dump())->status, 200);
    // The same record through the other server is a repeat, not a second row.
    ASSERT_EQ(post_record(b, valid_record("via-one", 300, 1, "ONE").dump())->status, 200);

    const Json from_one = json_of(a.Get("/leaderboard.php"));
    const Json from_two = json_of(b.Get("/leaderboard.php"));
    // The whole answers are compared, so neither server may serve an older table from its own
    // memory after the other has stored a record.
    EXPECT_EQ(from_one, from_two);
    EXPECT_EQ(from_one["levels"].size(), 2u);
    EXPECT_EQ(from_one["global_best"]["player_name"], "TWO");
    EXPECT_EQ(one->database().submission_count(), 2);

    // A client's agreed version seen by one server is known to the other.
    a.Get("/version.php?client_id=c-1&client_campaign_data_version=4&device_platform=linux");
    // The client reports version 1 to the second server and is told 4, the highest version the
    // first server has seen from it.
    EXPECT_EQ(json_of(b.Get("/version.php?client_id=c-1&client_campaign_data_version=1"))["client_campaign_data_version"], 4);
}

TEST(ConnectionPool, ConnectionsUnusedForTheIdleTimeAreClosed) {
    TempDir dir;
    // Up to 8 connections may be open, and one unused for a second counts as idle.
    ScoreDatabase database(*parse_database_url("sqlite:" + dir.file("scores.db")), 8, std::chrono::seconds(1));
    database.migrate();
    // Three at once: several connections open, then idle. On a loaded machine the three threads
    // may run one after another, so they go again until two queries did overlap.
    for (int round = 0; round < 50 && database.open_connections() < 2; ++round) {
        // The threads and the counter are new in each round, so the counter starts at 0 again and
        // the threads meet afresh.
        std::vector<std::thread> users;
        std::atomic<int> inside{0};
        for (int t = 0; t < 3; ++t) {
            users.emplace_back([&] {
                // Counts the thread in and then holds it until all three have arrived, so that
                // none is finished before the last one starts.
                ++inside;
                while (inside < 3) std::this_thread::yield();
                for (int i = 0; i < 300; ++i) database.submission_count();
            });
        }
        for (auto& u : users) u.join();
    }
    // With a single open connection the final check would hold without any being closed, so the
    // test stops here instead of passing for nothing.
    ASSERT_GE(database.open_connections(), 2u) << "the three never overlapped";
    // Slightly more than the idle time of one second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // The pool tidies up when it is used, so the count is taken after a query and not straight
    // after the sleep.
    database.submission_count();  // the idle ones are closed; this one opens afresh
    EXPECT_EQ(database.open_connections(), 1u);
}

// Gives each test a PostgreSQL of its own, because some of them restart or freeze it and must not
// disturb others.
class PostgresHygiene : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        postgres = PostgresInstance::start(error);
        ASSERT_TRUE(postgres) << error;
    }
    std::unique_ptr<PostgresInstance> postgres;
};

TEST_F(PostgresHygiene, ThePoolNeverHoldsMoreThanItsCapUnderManyRequests) {
    ServerConfig c = test_config("");
    c.database = postgres->url();
    c.threads = 16;
    // A cap of 3 for 12 threads, so most requests have to wait for a connection to come free.
    ScoreDatabase database(*parse_database_url(c.database), 3);
    database.migrate();
    std::atomic<int> failures{0};
    std::atomic<std::size_t> most{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 12; ++t) {
        // The thread number is captured by value, since the loop goes on changing it while the
        // threads run.
        users.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                try {
                    // Alternates reading the table with writing a client version, so both kinds of
                    // request compete for the same connections.
                    if (i % 2 == 0) database.leaderboard(1, LEVEL_IDS);
                    else database.remember_client_version("c" + std::to_string(t), i, 1767000000);
                } catch (const SqlError&) {
                    // Failures are counted and not asserted here, because an exception leaving a
                    // thread would end the whole test program.
                    ++failures;
                }
                std::size_t open = database.open_connections();
                std::size_t seen = most.load();
                // Keeps the highest count seen by any thread. When another thread changes the
                // value first, the exchange fails and loads the new one into seen, so the loop
                // ends once the stored maximum is at least as high.
                while (open > seen && !most.compare_exchange_weak(seen, open)) {
                }
            }
        });
    }
    for (auto& u : users) u.join();
    EXPECT_EQ(failures.load(), 0);  // they waited their turn
    // The count is sampled after each request and not watched constantly; 12 threads with 20
    // samples each give many chances to catch a fourth connection.
    EXPECT_LE(most.load(), 3u);
    EXPECT_GE(most.load(), 1u);
}

TEST_F(PostgresHygiene, AfterARestartNoRequestFailsForAConnectionThatDied) {
    ServerConfig c = test_config(postgres->url());
    RunningService service(c);
    auto client = service.client();
    // Several pooled connections, all of which the restart kills.
    std::vector<std::thread> warm;
    // Four clients at once make the pool open several connections. The version rises with each
    // request, so each one has to be written and does reach the database.
    for (int t = 0; t < 4; ++t) {
        warm.emplace_back([&, t] {
            auto own = service.client();
            for (int i = 0; i < 5; ++i) {
                own.Get("/version.php?client_id=w" + std::to_string(t) + "&client_campaign_data_version=" + std::to_string(i + 1));
            }
        });
    }
    for (auto& w : warm) w.join();
    ASSERT_TRUE(postgres->restart());
    // Several requests in a row, so that dead connections still lying in the pool would be picked
    // up by one of them. None may fail, the first one included.
    for (int i = 0; i < 6; ++i) {
        const auto r = post_record(client, valid_record("after-restart-" + std::to_string(i)).dump());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << i << ": " << r->body;
        const auto v = client.Get("/version.php?client_id=r" + std::to_string(i) + "&client_campaign_data_version=2");
        EXPECT_EQ(v->status, 200) << i << ": " << v->body;
    }
    // Six records give exactly six rows, so a request repeated on a fresh connection neither loses
    // its record nor stores it twice.
    EXPECT_EQ(service.database().submission_count(), 6);
}

// A frozen server keeps its connections open and just does not answer, so no error arrives and a
// time limit has to end the wait. That is a different case from the restart above.
TEST_F(PostgresHygiene, AHungDatabaseIsAnswered503WithinTwoSecondsAndServingResumesAfter) {
    RunningService service(test_config(postgres->url()));
    auto client = service.client();
    // Shows that the service works and leaves a connection in the pool for the freeze to catch.
    ASSERT_EQ(post_record(client, valid_record("before").dump())->status, 200);
    postgres->signal_all(SIGSTOP);
    httplib::Client impatient("127.0.0.1", service.port());
    impatient.set_read_timeout(2, 500'000);  // a little over the 2 s promised, for scheduling
    const auto submitted = post_record(impatient, valid_record("while-hung").dump());
    // A new client version must be written, so this check reaches the database too.
    const auto checked = impatient.Get("/version.php?client_id=hung&client_campaign_data_version=3");
    // The health check has to ask the database as well, or it would report 200 while no record can
    // be stored.
    const auto health = impatient.Get("/healthz");
    // The database is resumed before anything is asserted. A failed ASSERT leaves the test at
    // once, and the processes would otherwise still be frozen when the fixture is torn down.
    postgres->signal_all(SIGCONT);
    ASSERT_TRUE(submitted) << "no answer within 2.5 s";
    EXPECT_EQ(submitted->status, 503);
    // The answer is still JSON in the usual form, so the game can read the failure like any other
    // reply.
    EXPECT_EQ(json_of(submitted)["ok"], false);
    ASSERT_TRUE(checked) << "no answer within 2.5 s";
    EXPECT_EQ(checked->status, 503);
    ASSERT_TRUE(health) << "no answer within 2.5 s";
    EXPECT_EQ(health->status, 503);
    EXPECT_EQ(client.Get("/healthz")->status, 200);
    // The connections that timed out were closed; fresh ones serve again.
    const auto after = post_record(client, valid_record("after").dump());
    // The record is sent by the client that was used before the freeze, so the same service has
    // recovered without being started again.
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << after->body;
}

}  // namespace
}  // namespace skyrend::server::testing
