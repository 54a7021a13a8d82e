// The service over real HTTP on loopback, with a temporary SQLite database: what each endpoint
// answers, keys, limits, idempotent submissions, CORS and the access log.
#include <gtest/gtest.h>

#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// Each test gets a new fixture and with it a directory of its own, so submission ids start from 1
// and counts are exact. Services local to a test are gone before the directory is.
class ServiceTest : public ::testing::Test {
protected:
    // The same file name on each call lets a test open a second connection to the running
    // service's database. Tests that start several services choose other file names, so that
    // stored records do not carry over.
    ServerConfig config() const { return test_config("sqlite:" + dir.file("scores.db")); }
    TempDir dir;
};

TEST_F(ServiceTest, AcceptedSubmissionShowsInTheTableAndARepeatStoresNothingNew) {
    RunningService service(config());
    auto client = service.client();
    const std::string body = valid_record().dump();
    // All three posts carry the same body and so the same record id. Each must be answered as a
    // success, or a client that lost the first answer would go on sending; the count below shows
    // that only one was stored.
    for (int copy = 0; copy < 3; ++copy) {  // the game sends a record again when an answer is lost
        const auto result = post_record(client, body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(json_of(result), Json({{"ok", true}}));
        EXPECT_TRUE(result->get_header_value("Content-Type").starts_with("application/json"));
    }
    EXPECT_EQ(service.database().submission_count(), 1);

    const auto table = client.Get("/leaderboard.php");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->status, 200);
    const Json data = json_of(table);
    EXPECT_EQ(data["ok"], true);
    EXPECT_EQ(data["global_best"], Json({{"player_name", "ACE"}, {"score", 1200}}));
    // Sent without a replay to a service that checks none: unverified, nothing to watch.
    EXPECT_EQ(data["levels"], Json::array({{{"level_id", "zelenka_fields"}, {"player_name", "ACE"}, {"score", 1200},
                                            {"verified", false}, {"has_replay", false}, {"submission_id", 1}}}));
}

TEST_F(ServiceTest, BestScorePerLocationTiesGoToTheEarlierAndOnlyTheRunningCampaignCounts) {
    RunningService service(config());
    auto client = service.client();
    struct Sent {
        const char* id;
        std::int64_t score;
        int level;
        const char* player;
        int campaign;
    };
    // Records a and b tie at 500 on one location and c is lower, so the earlier a must win there.
    // Record e has by far the highest score but belongs to campaign 2, so it must not appear while
    // campaign 1 runs.
    for (const Sent& s : {Sent{"a", 500, 1, "FIRST", 1}, Sent{"b", 500, 1, "SECOND", 1}, Sent{"c", 300, 1, "LOW", 1},
                          Sent{"d", 900, 2, "BRODNO", 1}, Sent{"e", 99999, 1, "OLDCAMP", 2}}) {
        Json record = valid_record(s.id, s.score, s.level, s.player);
        record["campaign_data_version"] = s.campaign;
        // A client id for each player keeps their scores apart. The overall best is a sum per
        // client, so with a shared id the scores of different players would be added together.
        record["client_id"] = std::string("client-") + s.player;
        ASSERT_EQ(post_record(client, record.dump())->status, 200) << s.id;
    }
    const Json data = json_of(client.Get("/leaderboard.php"));
    EXPECT_EQ(data["global_best"], Json({{"player_name", "BRODNO"}, {"score", 900}}));
    ASSERT_EQ(data["levels"].size(), 2u);
    // Submission ids follow the order of sending: a was stored first and has 1, d was fourth and
    // has 4.
    EXPECT_EQ(data["levels"][0], Json({{"level_id", "zelenka_fields"}, {"player_name", "FIRST"}, {"score", 500},
                                       {"verified", false}, {"has_replay", false}, {"submission_id", 1}}));
    EXPECT_EQ(data["levels"][1], Json({{"level_id", "brodno_crossing"}, {"player_name", "BRODNO"}, {"score", 900},
                                       {"verified", false}, {"has_replay", false}, {"submission_id", 4}}));

    // Once campaign 2 is started, only its submissions count (the table in memory is read
    // again within a second).
    service.database().start_campaign_data_version(2);
    // The change was made directly in the database, not through a request, so the service goes on
    // answering from memory until the cached table expires. The extra 50 ms keeps the next fetch
    // clear of that moment.
    std::this_thread::sleep_for(LeaderboardService::READ_CACHE_LIFETIME + std::chrono::milliseconds(50));
    const Json next = json_of(client.Get("/leaderboard.php"));
    EXPECT_EQ(next["global_best"], Json({{"player_name", "OLDCAMP"}, {"score", 99999}}));
    // Only e was sent for campaign 2, so the other location has no row, rather than one left over
    // from campaign 1.
    EXPECT_EQ(next["levels"].size(), 1u);
}

TEST_F(ServiceTest, TheBestCampaignTotalIsTheSumOfStoredBestsNotTheRecordsClaim) {
    RunningService service(config());
    auto client = service.client();
    struct Sent {
        const char* id;
        const char* client_id;
        const char* player;
        int level;
        std::int64_t score;
        std::int64_t claimed_total;
    };
    // The client id is what ties records into one total. The player name may change between
    // records, as dev-a's does below, and the claimed total is sent only to show that it has no
    // effect.
    const auto send = [&](const Sent& s) {
        Json record = valid_record(s.id, s.score, s.level, s.player);
        record["client_id"] = s.client_id;
        record["campaign_total"] = s.claimed_total;
        return post_record(client, record.dump())->status;
    };
    // A boastful claim of two million on a score of 5 counts as 5.
    ASSERT_EQ(send({"boast", "dev-a", "BOASTER", 1, 5, 2'000'000}), 200);
    ASSERT_EQ(send({"b1", "dev-b", "STEADY", 1, 300, 300}), 200);
    ASSERT_EQ(send({"b2", "dev-b", "STEADY", 2, 400, 700}), 200);
    // Location 1 stays at 300, so the total is 300 + 400 = 700. Adding up all three records would
    // give 950, and taking the newest for each location would give 650.
    ASSERT_EQ(send({"b3", "dev-b", "STEADY", 1, 250, 700}), 200);  // not a new best at location 1
    EXPECT_EQ(json_of(client.Get("/leaderboard.php"))["global_best"], Json({{"player_name", "STEADY"}, {"score", 700}}));
    // Each location counts once, with its best, under the name the client last used.
    ASSERT_EQ(send({"a2", "dev-a", "HONEST", 2, 800, 805}), 200);
    // The 5 from the first record and the 800 from this one make 805, which passes STEADY's 700.
    // The name comes from the later record, although the 5 was sent as BOASTER.
    EXPECT_EQ(json_of(client.Get("/leaderboard.php"))["global_best"], Json({{"player_name", "HONEST"}, {"score", 805}}));
}

TEST_F(ServiceTest, WrongKeysBadRecordsAndOversizedBodiesAreRefusedInJson) {
    RunningService service(config());
    auto client = service.client();
    // An empty key, an unrelated one, the right key with a character added and the right key
    // without its first character. The last two would pass a check that compared only a part of
    // the key.
    for (const std::string& key : std::vector<std::string>{"", "wrong", std::string(TEST_KEY) + "x", std::string(TEST_KEY).substr(1)}) {
        const auto result = post_record(client, valid_record().dump(), key);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401) << key;
        EXPECT_EQ(json_of(result)["ok"], false);
    }
    Json bad = valid_record();
    // The record is otherwise valid and sent with the right key, so the error must name this
    // field.
    bad["score"] = -3;
    const auto invalid = post_record(client, bad.dump());
    EXPECT_EQ(invalid->status, 400);
    EXPECT_EQ(json_of(invalid), Json({{"ok", false}, {"error", "score: must be a whole number from 0 to 9007199254740992"}}));

    // 70,000 bytes are over the 65,536 limit. They are also not valid JSON, so 413 and not 400
    // shows that the size is judged before the content.
    const auto big = post_record(client, std::string(70'000, ' '));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_EQ(json_of(big)["ok"], false);

    // Only 10,000 bytes, so it passes the size limit and reaches the check on nesting. The 5,000
    // levels must give an ordinary 400 answer, not exhaust the stack of a recursive parser.
    const auto deep = post_record(client, std::string(5'000, '[') + std::string(5'000, ']'));
    EXPECT_EQ(deep->status, 400);
    EXPECT_EQ(json_of(deep)["error"], "body: nested deeper than 16 levels");

    const auto missing = client.Get("/nothing.php");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(json_of(missing)["ok"], false);
    // Covers every refusal above: not one of them may leave a row behind.
    EXPECT_EQ(service.database().submission_count(), 0);
}

TEST_F(ServiceTest, AStorageFailureIsAnsweredAsOneSoTheGameKeepsTheRecord) {
    RunningService service(config());
    auto client = service.client();
    // A second connection removes the table while the service is running, so the next statement
    // that needs it fails. The connection is a temporary and is closed at the end of this line.
    open_sql_connection(*parse_database_url("sqlite:" + dir.file("scores.db")))->execute("DROP TABLE submissions");
    const auto submitted = post_record(client, valid_record().dump());
    ASSERT_TRUE(submitted);
    // A 4xx would tell the client that the record itself is at fault and not worth sending again;
    // 503 puts the failure on the server's side.
    EXPECT_EQ(submitted->status, 503);
    EXPECT_EQ(json_of(submitted)["ok"], false);
    const auto table = client.Get("/leaderboard.php");
    // This is the test's first fetch, so no earlier good table is in memory to hide the failure.
    EXPECT_EQ(table->status, 503);
    EXPECT_EQ(json_of(table)["ok"], false);
}

TEST_F(ServiceTest, TooManySubmissionsFromOneClientOrOneAddressGet429) {
    ServerConfig c = config();
    c.client_limit = {0.001, 3.0};  // three at once, then almost nothing
    RunningService per_client(c);
    auto client = per_client.client();
    // The ids differ, so these are three separate records and not repeats of one, while the client
    // id is the same in all of them. That uses up the client's burst of 3, and c3 finds the bucket
    // empty.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post_record(client, valid_record("c" + std::to_string(i)).dump())->status, 200);
    const auto limited = post_record(client, valid_record("c3").dump());
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(json_of(limited)["ok"], false);
    EXPECT_FALSE(limited->get_header_value("Retry-After").empty());
    Json other = valid_record("other");
    other["client_id"] = "1767000000-99";  // another player is not held back
    EXPECT_EQ(post_record(client, other.dump())->status, 200);

    // A second service with its own database and its own buckets, so nothing spent above counts
    // here. This time the limit for the address is the small one.
    ServerConfig a = test_config("sqlite:" + dir.file("per_address.db"));
    a.address_limit = {0.001, 2.0};
    RunningService per_address(a);
    auto second = per_address.client();
    for (int i = 0; i < 2; ++i) {
        Json r = valid_record("a" + std::to_string(i));
        // Each record has a new client id, so the only thing they share is the loopback address.
        // When the third is refused, it must be the address bucket that refuses it.
        r["client_id"] = "client-" + std::to_string(i);
        EXPECT_EQ(post_record(second, r.dump())->status, 200);
    }
    Json r = valid_record("a9");
    r["client_id"] = "client-9";
    EXPECT_EQ(post_record(second, r.dump())->status, 429);
    // Version checks have buckets of their own: the address may still check twice, then not.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(second.Get("/version.php?client_id=v" + std::to_string(i))->status, 200);
    // The two checks above used up the burst of 2 in the bucket for version checks. The new client
    // id does not help, since the address is what is counted.
    EXPECT_EQ(second.Get("/version.php?client_id=v9")->status, 429);
}

TEST_F(ServiceTest, TheTableIsReadOnceForManyFetchesAndAgainAfterASubmission) {
    RunningService service(config());
    auto client = service.client();
    // Together with the 20 version checks below this makes 70 requests, against at most two reads
    // of the table.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(client.Get("/leaderboard.php")->status, 200);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(client.Get("/version.php?client_campaign_data_version=1")->status, 200);
    // One read, or two should the second of lifetime pass in between: never one per fetch.
    const std::uint64_t reads = service.service().table_reads();
    EXPECT_GE(reads, 1u);
    EXPECT_LE(reads, 2u);
    // No wait follows this post: the next fetch must already show the new score, so an accepted
    // submission has to make the cached table stale at once instead of leaving it to expire.
    ASSERT_EQ(post_record(client, valid_record().dump())->status, 200);
    const Json table = json_of(client.Get("/leaderboard.php"));
    EXPECT_EQ(table["global_best"], Json({{"player_name", "ACE"}, {"score", 1200}}));
    EXPECT_GT(service.service().table_reads(), reads);
}

TEST_F(ServiceTest, RepeatedVersionChecksOfAKnownClientWriteNothingAndEveryNewOneIsStored) {
    RunningService service(config());
    // Counts the write batches for client versions from the metrics text. The name includes the
    // label and the space after it, so the number starts right behind the match and atoi stops at
    // the end of the digits. A change to the metric's name or label must be made here too.
    const auto batches = [&] {
        const std::string text = service.service().metrics().text({});
        const std::string name = "skyrend_writer_batch_size_count{writer=\"client_versions\"} ";
        return std::atoi(text.c_str() + text.find(name) + name.size());
    };
    auto client = service.client();
    ASSERT_EQ(client.Get("/version.php?client_id=seen&client_campaign_data_version=2")->status, 200);
    EXPECT_EQ(batches(), 1);
    for (int i = 0; i < 20; ++i) {
        // The version sent alternates between 1 and 2, and neither is higher than the stored 2. So
        // there is nothing to write, and the answer stays 2 even when 1 was sent.
        const Json again = json_of(client.Get("/version.php?client_id=seen&client_campaign_data_version=" + std::to_string(1 + i % 2)));
        EXPECT_EQ(again["client_campaign_data_version"], 2);
    }
    EXPECT_EQ(batches(), 1);  // answered from memory
    // New clients from several connections at once: each is stored.
    std::vector<std::thread> checkers;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value, because the loop variable moves on while the
        // thread runs. It is part of each client id, so no two threads send the same one.
        checkers.emplace_back([&, t] {
            auto own = service.client();
            for (int i = 0; i < 10; ++i) {
                own.Get("/version.php?client_id=new-" + std::to_string(t) + "-" + std::to_string(i) + "&client_campaign_data_version=1");
            }
        });
    }
    // Each check returns only after its answer, so once all threads are joined their requests are
    // finished and the count below is final.
    for (auto& c : checkers) c.join();
    const auto stored = open_sql_connection(*parse_database_url("sqlite:" + dir.file("scores.db")))
                            ->query("SELECT COUNT(*) FROM clients");
    // Eight threads with 10 ids each make 80 new clients, and the one called seen makes 81. Fewer
    // would mean that a new client was lost when several arrived together.
    EXPECT_EQ(stored.at(0).at(0), "81");
}

TEST_F(ServiceTest, LeaderboardFetchesHaveABucketPerAddressAndEvery429SaysWhenToReturn) {
    ServerConfig c = config();
    c.fetch_limit = {0.001, 3.0};
    RunningService service(c);
    auto client = service.client();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Get("/leaderboard.php")->status, 200) << i;
    const auto limited = client.Get("/leaderboard.php");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(json_of(limited)["ok"], false);
    // A missing header reads as an empty string, which atoi turns into 0, so this checks both that
    // the header is there and that it asks for a wait of at least 1.
    EXPECT_GE(std::atoi(limited->get_header_value("Retry-After").c_str()), 1);
    // Submissions and version checks keep their own buckets.
    EXPECT_EQ(post_record(client, valid_record().dump())->status, 200);
    EXPECT_EQ(client.Get("/version.php")->status, 200);

    // A separate service, since the first has the fetch limit lowered and not this one. Version
    // checks draw on the address limit, and with a burst of 1 the second check is already refused.
    ServerConfig v = test_config("sqlite:" + dir.file("version.db"));
    v.address_limit = {0.001, 1.0};
    RunningService versions(v);
    auto second = versions.client();
    EXPECT_EQ(second.Get("/version.php")->status, 200);
    const auto refused = second.Get("/version.php");
    EXPECT_EQ(refused->status, 429);
    EXPECT_GE(std::atoi(refused->get_header_value("Retry-After").c_str()), 1);
}

TEST_F(ServiceTest, ForwardedAddressesCountOnlyBehindATrustedProxy) {
    const auto send_from = [](httplib::Client& client, const std::string& forwarded, const std::string& id) {
        Json r = valid_record(id);
        // A client id of its own for each record keeps the limit per client out of the way, so a
        // 429 here can only come from the address.
        r["client_id"] = "client-" + id;
        return client.Post("/submit-score.php", {{"X-API-Key", TEST_KEY}, {"X-Forwarded-For", forwarded}}, r.dump(),
                           "application/json")->status;
    };
    for (const bool trusted : {true, false}) {
        // Each round has its own database, as both rounds send the same record ids and the second
        // would otherwise be sending repeats.
        ServerConfig c = test_config("sqlite:" + dir.file(trusted ? "trusted.db" : "untrusted.db"));
        c.address_limit = {0.001, 1.0};
        c.trust_forwarded_for = trusted;
        RunningService service(c);
        auto client = service.client();
        EXPECT_EQ(send_from(client, "203.0.113.9, 198.51.100.1", "a"), 200);
        // Behind the proxy the last address is the player's: another player is not held back,
        // and a client cannot dodge the limit by writing its own header in front.
        EXPECT_EQ(send_from(client, "198.51.100.2", "b"), trusted ? 200 : 429);
        // Refused in both rounds, for different reasons. With the proxy trusted, the last address
        // is again the one that b used, whatever stands in front of it; untrusted, the loopback
        // address has had its one submission since a.
        EXPECT_EQ(send_from(client, "10.9.9.9, 198.51.100.2", "c"), 429);
    }
}

TEST_F(ServiceTest, VersionPolicyRemembersTheHighestVersionEachClientAgreedTo) {
    ServerConfig c = config();
    c.version = {.latest_version = "0.3.0", .min_supported_version = "0.2.0",
                 .download_url = "https://korvania-skyrend.example/#downloads", .campaign_data_version = 3};
    RunningService service(c);
    auto client = service.client();
    const auto ask = [&](const std::string& query) { return json_of(client.Get("/version.php?" + query)); };
    const Json first = ask("client_id=1767000000-42&client_campaign_data_version=2&device_platform=linux");
    // Compares the whole object, so a field added to the answer fails this check as well as a
    // missing or changed one.
    EXPECT_EQ(first, Json({{"ok", true},
                           {"latest_version", "0.3.0"},
                           {"min_supported_version", "0.2.0"},
                           {"download_url", "https://korvania-skyrend.example/#downloads"},
                           {"campaign_data_version", 3},
                           {"client_campaign_data_version", 2}}));
    EXPECT_EQ(ask("client_id=1767000000-42&client_campaign_data_version=3&device_platform=linux")
                  ["client_campaign_data_version"], 3);
    // A lower version sent later (an old save restored) does not lower what was agreed.
    EXPECT_EQ(ask("client_id=1767000000-42&client_campaign_data_version=1&device_platform=linux")
                  ["client_campaign_data_version"], 3);
    // Another client, and one that sends no id: the version sent.
    EXPECT_EQ(ask("client_id=1767000000-43&client_campaign_data_version=1&device_platform=web")
                  ["client_campaign_data_version"], 1);
    // Without an id there is no client to remember, so the answer repeats the version sent,
    // although another client has already agreed to 3.
    EXPECT_EQ(ask("client_campaign_data_version=2")["client_campaign_data_version"], 2);
    // A version that is not a number is refused instead of being read as 0 or ignored.
    EXPECT_EQ(client.Get("/version.php?client_id=x&client_campaign_data_version=abc")->status, 400);
    // An operator's new campaign shows within a second.
    service.database().start_campaign_data_version(4);
    std::this_thread::sleep_for(LeaderboardService::READ_CACHE_LIFETIME + std::chrono::milliseconds(50));
    // The configuration still says 3. The 4 comes from the database, so a campaign started there
    // takes over without a restart.
    EXPECT_EQ(ask("client_id=1767000000-42&client_campaign_data_version=3")["campaign_data_version"], 4);
}

TEST_F(ServiceTest, CorsAllowsOnlyTheConfiguredOrigin) {
    ServerConfig c = config();
    c.allowed_origin = "https://play.korvania-skyrend.example";
    RunningService service(c);
    auto client = service.client();
    // A browser sends this by itself before the real request and without the key, so it must be
    // answered without asking for one. The custom header X-API-Key and the JSON content type are
    // what make it necessary.
    const auto preflight = client.Options("/submit-score.php", {{"Origin", c.allowed_origin},
                                                                {"Access-Control-Request-Method", "POST"},
                                                                {"Access-Control-Request-Headers", "content-type,x-api-key"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), c.allowed_origin);
    // Searched for as a part of the value, since the header may list other names in any order.
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("X-API-Key"), std::string::npos);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);

    const auto allowed = client.Get("/leaderboard.php", {{"Origin", c.allowed_origin}});
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), c.allowed_origin);
    const auto refused_origin = client.Get("/leaderboard.php", {{"Origin", "https://evil.example"}});
    // Another origin is not refused by the server. The answer only lacks the header, and the
    // browser then keeps it from the page; clients that are not browsers are unaffected.
    EXPECT_EQ(refused_origin->status, 200);
    EXPECT_FALSE(refused_origin->has_header("Access-Control-Allow-Origin"));
    // Errors carry the header too, so the browser build can read why.
    httplib::Headers wrong_key{{"Origin", c.allowed_origin}, {"X-API-Key", "nope"}};
    const auto denied = client.Post("/submit-score.php", wrong_key, valid_record().dump(), "application/json");
    EXPECT_EQ(denied->status, 401);
    EXPECT_EQ(denied->get_header_value("Access-Control-Allow-Origin"), c.allowed_origin);
}

TEST_F(ServiceTest, AccessLogHasOneLinePerRequestAndNeverTheKey) {
    ServerConfig c = config();
    c.access_log = dir.file("access.log");
    {
        // The inner block ends the service before the log is read, so that lines still held in a
        // buffer are in the file by then.
        RunningService service(c);
        auto client = service.client();
        post_record(client, valid_record().dump());
        post_record(client, valid_record().dump(), "a-wrong-key-guess");
        client.Get("/leaderboard.php");
        client.Get("/version.php?client_id=1-2&client_campaign_data_version=1&device_platform=linux");
    }
    const std::string log = read_file(c.access_log);
    // Four requests, four lines: the refused submission is logged like the others.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
    EXPECT_NE(log.find(" 127.0.0.1 POST /submit-score.php 200 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.1 POST /submit-score.php 401 "), std::string::npos) << log;
    // The request had a query string, but the status follows the path directly, so the client id
    // and the other parameters are left out of the log.
    EXPECT_NE(log.find(" GET /version.php 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("ms\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(TEST_KEY), std::string::npos);
    // A refused key must stay out of the log too, since a mistyped one can be close to the real
    // key.
    EXPECT_EQ(log.find("a-wrong-key-guess"), std::string::npos);
}

TEST_F(ServiceTest, StoppingAnswersEverySubmissionInFlightAndStoresIt) {
    // Held by pointer so that the test can destroy the service in the middle of the run, which a
    // plain local would not allow.
    auto service = std::make_unique<RunningService>(config());
    // The senders know only the port: the service object is freed below while they run.
    const int port = service->port();
    std::atomic<int> accepted{0};
    std::atomic<int> senders_done{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        // The two counters are captured by reference, and they outlive the threads because all are
        // joined below. The port and the thread number are copied.
        senders.emplace_back([&accepted, &senders_done, port, t] {
            auto client = RunningService::client_of(port);
            for (int i = 0; i < 200; ++i) {
                const auto r = post_record(client, valid_record("s" + std::to_string(t) + "-" + std::to_string(i)).dump());
                if (!r) break;  // the server has stopped
                // Only a 200 counts as accepted. A submission that gets no answer ends the loop
                // above, and any other status is passed over, so this is the number of records the
                // clients believe to be stored.
                if (r->status == 200) ++accepted;
            }
            ++senders_done;
        });
    }
    // Stopped once submissions are being stored and while the senders are still sending.
    while (accepted.load() < 8 && senders_done.load() < 4) std::this_thread::yield();
    const std::string path = dir.file("scores.db");
    // Destroying the service stops it while requests are on their way. The senders are not joined
    // first, because then nothing would be left in flight to test.
    service.reset();
    // After the stop the senders get no answer and leave their loops. Only once they are joined is
    // the accepted count final.
    for (auto& s : senders) s.join();
    // Opened anew from the file, so it counts what was really stored and not what the stopped
    // service held in memory.
    ScoreDatabase reopened(*parse_database_url("sqlite:" + path));
    // Without this the comparison below would also hold for 0 and 0, when no submission had got
    // through.
    EXPECT_GT(accepted.load(), 0);
    // Equality checks both directions: fewer rows would mean a record answered with 200 and then
    // lost, more rows a record stored whose sender got no answer. The ids are all different, so no
    // repeat blurs the count.
    EXPECT_EQ(reopened.submission_count(), accepted.load());
}

}  // namespace
}  // namespace skyrend::server::testing
