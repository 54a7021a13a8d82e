// The real skyrend-server program: --check-config, the operator's commands, keys from the
// environment, and a clean stop on SIGTERM in the middle of a load.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

class ServerProcessTest : public ::testing::Test {
protected:
    std::string database() const { return "sqlite:" + dir.file("scores.db"); }
    std::vector<std::string> base_args() const {
        // Any free port: --check-config binds the address it is given.
        return {SKYREND_SERVER_BIN, "--database", database(), "--level-ids", "zelenka_fields,brodno_crossing,vrana_forest",
                "--listen", "127.0.0.1:0"};
    }
    int run(std::vector<std::string> extra, std::string* out, std::string* err,
            const std::vector<std::string>& env = {}) {
        std::vector<std::string> args = base_args();
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(args, dir.file("run" + std::to_string(runs++)), out, err, env);
    }
    TempDir dir;
    int runs = 0;
};

TEST_F(ServerProcessTest, CheckConfigReportsAUsableSetUpWithoutItsKeys) {
    write_file(dir.file("keys"), "a-very-secret-key\n");
    ::chmod(dir.file("keys").c_str(), 0600);
    std::string out, err;
    EXPECT_EQ(run({"--check-config", "--keys-file", dir.file("keys"), "--access-log", "off"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("configuration OK"), std::string::npos) << out;
    EXPECT_NE(out.find("keys: 1"), std::string::npos) << out;
    EXPECT_NE(out.find("schema " + std::to_string(ScoreDatabase::SCHEMA_VERSION)), std::string::npos) << out;
    EXPECT_EQ(out.find("a-very-secret-key"), std::string::npos);
    EXPECT_EQ(err.find("a-very-secret-key"), std::string::npos);

    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("Usage: skyrend-server"), std::string::npos) << out;
    EXPECT_EQ(run({"--check-config", "--keys-file", dir.file("missing-keys")}, &out, &err), 2);
    EXPECT_NE(err.find("cannot read the keys file"), std::string::npos) << err;
    EXPECT_EQ(run({"--check-config", "--database", "postgresql://nobody@127.0.0.1:1/none"}, &out, &err,
                  {"SKYREND_SERVER_KEYS=k"}),
              1);
    EXPECT_NE(err.find("cannot connect to PostgreSQL"), std::string::npos) << err;

    // What serving would fail on fails the check too: an access log that cannot be opened, an
    // address already taken.
    EXPECT_EQ(run({"--check-config", "--access-log", dir.file("no-such-folder/access.log")}, &out, &err,
                  {"SKYREND_SERVER_KEYS=k"}),
              1);
    EXPECT_NE(err.find("cannot open the access log"), std::string::npos) << err;
    ServerConfig taken = test_config(database());
    RunningService running(taken);
    EXPECT_EQ(run({"--check-config", "--access-log", "off", "--listen", "127.0.0.1:" + std::to_string(running.port())},
                  &out, &err, {"SKYREND_SERVER_KEYS=k"}),
              1);
    EXPECT_NE(err.find("cannot listen on 127.0.0.1"), std::string::npos) << err;
}

TEST_F(ServerProcessTest, OperatorListsAndDeletesACheatersSubmissionsAndStartsANewCampaign) {
    {
        ScoreDatabase db(*parse_database_url(database()));
        db.migrate();
        SubmissionRules rules;
        rules.level_ids = LEVEL_IDS;
        std::vector<StoredSubmission> rows;
        for (const auto& [id, player] : {std::pair{"s1", "CHEAT"}, std::pair{"s2", "CHEAT"}, std::pair{"s3", "FAIR"}}) {
            rows.push_back({.record = *validate_submission(valid_record(id, 100, 1, player).dump(), rules).submission,
                            .address = "198.51.100.7", .received_at = 1767000000});
        }
        db.insert_submissions(rows);
    }
    std::string out, err;
    ASSERT_EQ(run({"list-submissions", "--player", "CHEAT"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("s1\tCHEAT\tzelenka_fields\t100"), std::string::npos) << out;
    EXPECT_NE(out.find("2 submission(s)"), std::string::npos) << out;
    EXPECT_EQ(out.find("FAIR"), std::string::npos);

    ASSERT_EQ(run({"delete-submissions", "--player", "CHEAT"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("deleted 2 submission(s)"), std::string::npos) << out;
    ScoreDatabase db(*parse_database_url(database()));
    EXPECT_EQ(db.leaderboard(1, LEVEL_IDS).levels.at(0).best.player_name, "FAIR");

    EXPECT_EQ(run({"delete-submissions"}, &out, &err), 2);  // whose?
    // Without --yes it only says what it would do.
    EXPECT_EQ(run({"new-campaign"}, &out, &err), 1);
    EXPECT_NE(err.find("--yes"), std::string::npos) << err;
    EXPECT_FALSE(db.started_campaign_data_version().has_value());
    ASSERT_EQ(run({"new-campaign", "--yes"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("campaign data version 2 started (was 1)"), std::string::npos) << out;
    EXPECT_EQ(db.started_campaign_data_version(), 2);
    EXPECT_EQ(run({"new-campaign", "2", "--yes"}, &out, &err), 1);  // not newer
    EXPECT_NE(err.find("is not newer"), std::string::npos) << err;
}

TEST_F(ServerProcessTest, SigtermDuringALoadStopsCleanlyWithEveryAcceptedSubmissionStored) {
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--access-log", dir.file("access.log"), "--submit-rate",
                             "10000", "--submit-burst", "10000", "--address-rate", "10000", "--address-burst", "10000"});
    ChildProcess server(args, dir.file("server"), {std::string("SKYREND_SERVER_KEYS=") + TEST_KEY});
    const int port = wait_for_listening(server);
    ASSERT_GT(port, 0) << server.err();

    std::atomic<int> accepted{0};
    std::atomic<bool> go{true};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            for (int i = 0; go && i < 100000; ++i) {
                const auto r = post_record(client, valid_record("p" + std::to_string(t) + "-" + std::to_string(i)).dump());
                if (!r) return;
                if (r->status == 200) ++accepted;
            }
        });
    }
    while (accepted < 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(std::chrono::seconds(20)), 0) << server.err();
    go = false;
    for (auto& s : senders) s.join();
    EXPECT_NE(server.out().find("skyrend-server: stopped"), std::string::npos);
    ScoreDatabase db(*parse_database_url(database()));
    // Every "ok" is stored; at most the one request per sender cut off by the stop is stored
    // without its answer arriving.
    EXPECT_GE(db.submission_count(), accepted.load());
    EXPECT_LE(db.submission_count(), accepted.load() + 4);
    const std::string log = read_file(dir.file("access.log"));
    EXPECT_NE(log.find("POST /submit-score.php 200"), std::string::npos);
    EXPECT_EQ(log.find(TEST_KEY), std::string::npos);
}

TEST_F(ServerProcessTest, SigtermStopsWithinFiveSecondsWhileSlowClientsHoldConnectionsOpen) {
    std::vector<std::string> args = base_args();
    // Deadlines far longer than the stop may take: the stop must not wait for them.
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--access-log", "off", "--header-timeout=60",
                             "--request-timeout", "60", "--idle-timeout=60"});
    ChildProcess server(args, dir.file("server"), {std::string("SKYREND_SERVER_KEYS=") + TEST_KEY});
    const int port = wait_for_listening(server);
    ASSERT_GT(port, 0) << server.err();
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        // Half a request, and a body promised but never sent.
        slow.back()->send(i % 2 == 0 ? "GET /leaderboard.php HTTP/1.1\r\nHost: x\r\nX-Slo"
                                     : "POST /submit-score.php HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{");
    }
    httplib::Client client("127.0.0.1", port);
    ASSERT_EQ(client.Get("/leaderboard.php")->status, 200);
    server.signal(SIGTERM);
    // wait() kills the server past its limit, which would show as 128 + 9 here.
    EXPECT_EQ(server.wait(std::chrono::seconds(5)), 0) << server.err();
    EXPECT_NE(server.out().find("skyrend-server: stopped"), std::string::npos);
}

TEST_F(ServerProcessTest, FlagsTakeAnEqualsSignAndAnUnknownOneIsNamedWithoutItsValue) {
    std::string out, err;
    EXPECT_EQ(run({"--check-config", "--access-log=off", "--max-score=5000"}, &out, &err, {"SKYREND_SERVER_KEYS=k"}), 0)
        << err;
    EXPECT_EQ(run({"--check-config", "--api-token=SECRET-VALUE-1"}, &out, &err, {"SKYREND_SERVER_KEYS=k"}), 2);
    EXPECT_NE(err.find("unknown option '--api-token'"), std::string::npos) << err;
    EXPECT_EQ(err.find("SECRET-VALUE-1"), std::string::npos) << err;
    EXPECT_EQ(run({"--check-config", "--api-key=SECRET-VALUE-2"}, &out, &err, {"SKYREND_SERVER_KEYS=k"}), 2);
    EXPECT_EQ(err.find("SECRET-VALUE-2"), std::string::npos) << err;
}

TEST_F(ServerProcessTest, ABannedClientIsRefused403AndANameSharedByClientsNeedsAllClients) {
    {
        ScoreDatabase db(*parse_database_url(database()));
        db.migrate();
        SubmissionRules rules;
        rules.level_ids = LEVEL_IDS;
        std::vector<StoredSubmission> rows;
        for (const auto& [id, client] : {std::pair{"n1", "dev-a"}, std::pair{"n2", "dev-b"}}) {
            Json r = valid_record(id, 100, 1, "PILOT");
            r["client_id"] = client;
            rows.push_back({.record = *validate_submission(r.dump(), rules).submission, .address = "198.51.100.7",
                            .received_at = 1767000000});
        }
        db.insert_submissions(rows);
    }
    std::string out, err;
    EXPECT_EQ(run({"delete-submissions", "--player", "PILOT"}, &out, &err), 1);
    EXPECT_NE(err.find("2 client ids"), std::string::npos) << err;
    ScoreDatabase db(*parse_database_url(database()));
    EXPECT_EQ(db.leaderboard(1, LEVEL_IDS).levels.size(), 1u);  // nothing hidden

    ASSERT_EQ(run({"ban-client", "dev-a"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("1 submission(s) hidden"), std::string::npos) << out;
    {
        ServerConfig c = test_config(database());
        RunningService service(c);
        auto client = service.client();
        Json banned = valid_record("n3", 500, 1, "PILOT");
        banned["client_id"] = "dev-a";
        const auto refused = post_record(client, banned.dump());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(json_of(refused)["ok"], false);
        Json other = valid_record("n4", 50, 1, "PILOT");
        other["client_id"] = "dev-b";
        EXPECT_EQ(post_record(client, other.dump())->status, 200);
        // A location this service does not run is a refusal by its settings: 409, not 400.
        Json elsewhere = valid_record("n5", 50, 1, "PILOT");
        elsewhere["level_id"] = "moon_base";
        EXPECT_EQ(post_record(client, elsewhere.dump())->status, 409);
    }
    ASSERT_EQ(run({"unban-client", "dev-a"}, &out, &err), 0) << err;
    EXPECT_EQ(run({"unban-client", "dev-a"}, &out, &err), 1);
    EXPECT_TRUE(db.banned_clients().empty());
    ASSERT_EQ(run({"delete-submissions", "--player", "PILOT", "--all-clients"}, &out, &err), 0) << err;
    EXPECT_TRUE(db.leaderboard(1, LEVEL_IDS).levels.empty());
}

TEST_F(ServerProcessTest, AnOperatorsCommandNeverCreatesADatabase) {
    const std::string missing = dir.file("mistyped.db");
    std::string out, err;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"delete-submissions", "--player", "X"}, {"list-submissions", "--client-id", "c"},
          {"new-campaign", "--yes"}, {"ban-client", "c"}}) {
        std::vector<std::string> args = command;
        args.push_back("--database=sqlite:" + missing);
        EXPECT_EQ(run(args, &out, &err), 1) << command[0];
        EXPECT_NE(err.find("no database at"), std::string::npos) << command[0] << ": " << err;
        EXPECT_FALSE(fs::exists(missing)) << command[0];
    }
}

TEST_F(ServerProcessTest, SighupReopensTheAccessLogSoLogrotateCanMoveIt) {
    std::vector<std::string> args = base_args();
    const std::string log = dir.file("access.log");
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--access-log", log});
    ChildProcess server(args, dir.file("server"), {std::string("SKYREND_SERVER_KEYS=") + TEST_KEY});
    const int port = wait_for_listening(server);
    ASSERT_GT(port, 0) << server.err();
    httplib::Client client("127.0.0.1", port);
    const auto wait_for_line = [](const std::string& path, const std::string& text, int tries = 250) {
        for (int i = 0; i < tries; ++i) {
            if (read_file(path).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_EQ(client.Get("/leaderboard.php")->status, 200);
    ASSERT_TRUE(wait_for_line(log, "GET /leaderboard.php 200"));
    fs::rename(log, log + ".1");  // what logrotate does
    server.signal(SIGHUP);
    // The reopen happens on the log's own thread: requests answered before it still go to the
    // moved file, those after it to the new one.
    bool moved_on = false;
    for (int i = 0; i < 100 && !moved_on; ++i) {
        ASSERT_EQ(client.Get("/version.php")->status, 200);
        moved_on = wait_for_line(log, "GET /version.php 200", 10);
    }
    EXPECT_TRUE(moved_on) << "no new access.log after SIGHUP";
    EXPECT_TRUE(server.running()) << "SIGHUP ended the server";
    EXPECT_NE(read_file(log + ".1").find("GET /leaderboard.php 200"), std::string::npos);
    EXPECT_EQ(read_file(log).find("/leaderboard.php"), std::string::npos);
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait(std::chrono::seconds(5)), 0);
}

TEST_F(ServerProcessTest, NewCampaignNamesTheServersWhosePacksStillNameTheOldOne) {
    std::string out, err;
    {
        ServerConfig c = test_config(database());
        RunningService service(c);  // its settings name campaign 1
        auto client = service.client();
        ASSERT_EQ(client.Get("/leaderboard.php")->status, 200);  // the first read tells the database
        ASSERT_EQ(run({"new-campaign", "--yes"}, &out, &err), 0) << err;
    }
    EXPECT_NE(out.find("campaign data version 2 started (was 1)"), std::string::npos) << out;
    EXPECT_NE(out.find("still names campaign data version 1"), std::string::npos) << out;
    // After the packs are updated the command has nobody to name.
    ScoreDatabase db(*parse_database_url(database()));
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const ServerSeen& s : db.servers_seen_since(0)) db.announce_server(s.server_id, 3, now);
    ASSERT_EQ(run({"new-campaign", "3", "--yes"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("still names"), std::string::npos) << out;
}

}  // namespace
}  // namespace skyrend::server::testing
