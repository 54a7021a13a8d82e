// Settings: server.ini, flags over it, the pack's campaign and versions, and where keys may
// come from.
#include <gtest/gtest.h>

#include "server/server_config.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir.file("keys"), "# one key a line\nfile-key-1\n\n file-key-2 \n");
        fs::create_directories(dir.path() / "pack");
        write_file(dir.file("pack/game.ini"),
                   "[game]\ngame_version = \"0.4.2\"\ncampaign_data_version = 3\n"
                   "[campaign]\nlocation_count = 3\n"
                   "[location_1]\nid = \" first_field \" ; trimmed, as the game does\n"
                   "[location_3]\nid = \"third\"\n");
        write_file(dir.file("server.ini"),
                   "[server]\nlisten = 0.0.0.0:9000\ndatabase = sqlite:data/scores.db\nkeys_file = keys\n"
                   "pack = pack\naccess_log = off\n"
                   "[version]\nmin_supported_version = 0.3.0\ndownload_url = \"https://korvania-skyrend.example/#downloads\"\n"
                   "[limits]\nsubmit_rate = 0.5\nsubmit_burst = 4\n");
    }
    ConfigLoad load(std::vector<std::string> args, const char* env = nullptr) {
        return load_server_config(args, env);
    }
    TempDir dir;
};

TEST_F(ConfigTest, FileSettingsWithPathsFromItsFolderAndThePacksCampaign) {
    const ConfigLoad l = load({"--config", dir.file("server.ini")});
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    const ServerConfig& c = l.config;
    EXPECT_EQ(c.listen_host, "0.0.0.0");
    EXPECT_EQ(c.listen_port, 9000);
    EXPECT_EQ(c.database, "sqlite:" + dir.file("data/scores.db"));
    EXPECT_EQ(c.rules.level_ids, (std::vector<std::string>{"first_field", "location_2", "third"}));
    EXPECT_EQ(c.version.latest_version, "0.4.2");  // seeded by the pack
    EXPECT_EQ(c.version.min_supported_version, "0.3.0");
    EXPECT_EQ(c.version.campaign_data_version, 3);
    EXPECT_EQ(c.version.download_url, "https://korvania-skyrend.example/#downloads");
    EXPECT_DOUBLE_EQ(c.client_limit.rate_per_second, 0.5);
    EXPECT_DOUBLE_EQ(c.client_limit.burst, 4.0);
    EXPECT_EQ(c.keys.size(), 2u);
    EXPECT_TRUE(c.keys.accepts("file-key-2"));
    EXPECT_FALSE(c.keys.accepts("# one key a line"));
}

TEST_F(ConfigTest, TheShippedExampleReadsAsItsCommentsSay) {
    // Values written bare, as an operator writes them: addresses, URLs with a "#", comments.
    const std::string example = SKYREND_SOURCE_PACK_DIR "/../server/server.example.ini";
    const ConfigLoad l = load({"--config", example}, "k");
    for (const auto& e : l.errors) EXPECT_EQ(e.find("server.example.ini"), std::string::npos) << e;
    EXPECT_TRUE(l.warnings.empty()) << l.warnings.front();
    const ServerConfig& c = l.config;
    EXPECT_EQ(c.listen_host, "127.0.0.1");
    EXPECT_EQ(c.listen_port, 8080);
    EXPECT_EQ(c.database, "sqlite:/var/lib/skyrend/scores.db");
    EXPECT_EQ(c.keys_file, "/etc/skyrend/keys");
    EXPECT_EQ(c.pack_dir, "/usr/share/skyrend");  // where the game's package puts its pack
    EXPECT_EQ(c.allowed_origin, "https://play.korvania-skyrend.example");
    EXPECT_EQ(c.threads, 16);
    EXPECT_TRUE(c.trust_forwarded_for);
    EXPECT_EQ(c.rules.max_score, 25000);
    EXPECT_EQ(c.io_threads, 4);
    EXPECT_EQ(c.db_connections, 20);
    EXPECT_DOUBLE_EQ(c.fetch_limit.rate_per_second, 20.0);
    EXPECT_EQ(c.http.max_connections, 10000u);
    EXPECT_EQ(c.http.max_header_fields, 64u);
    EXPECT_EQ(c.http.header_deadline, std::chrono::milliseconds(10'000));
    EXPECT_EQ(c.http.write_timeout, std::chrono::milliseconds(10'000));
    EXPECT_EQ(c.version.min_supported_version, "0.1.0");
    EXPECT_EQ(c.version.download_url, "https://korvania-skyrend.example/#downloads");
    EXPECT_DOUBLE_EQ(c.client_limit.rate_per_second, 1.0);
    EXPECT_DOUBLE_EQ(c.client_limit.burst, 20.0);
    EXPECT_DOUBLE_EQ(c.address_limit.rate_per_second, 5.0);
    EXPECT_DOUBLE_EQ(c.address_limit.burst, 60.0);
}

TEST_F(ConfigTest, AFileThatDoesNotReadIsNamedWithItsLine) {
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"server.ini", "[server]\nlisten = 127.0.0.1:8080\n[limits\n", "server.ini: line 3: "},
        {"server.ini", "listen = 127.0.0.1:8080\n", "server.ini: line 1: "},  // outside any section
        {"server.ini", "[version]\ndownload_url = \"https://x.example/\n", "server.ini: line 2: "},
        {"pack/game.ini", "[campaign]\nlocation_count = 3\n[location_1]\nid = zelenka_fields\n",
         "pack/game.ini: line 4: "},  // the game takes no bare text either
        {"pack/game.ini", "[campaign]\nlocation_count = many\n", "pack/game.ini: line 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        write_file(dir.file(c.file), c.text);
        const ConfigLoad l = load({"--config", dir.file("server.ini")}, "k");
        ASSERT_FALSE(l.errors.empty());
        bool named = false;
        for (const auto& e : l.errors) named |= e.find(dir.file(c.expected)) != std::string::npos;
        EXPECT_TRUE(named) << l.errors.front();
    }
    // The pack's numbers are read as the game reads them; a text where a number belongs is named.
    SetUp();
    write_file(dir.file("pack/game.ini"), "[campaign]\nlocation_count = \"many\"\n");
    const ConfigLoad l = load({"--config", dir.file("server.ini")}, "k");
    ASSERT_FALSE(l.errors.empty());
    EXPECT_NE(l.errors.front().find("[campaign] location_count must be a whole number, not 'many'"), std::string::npos)
        << l.errors.front();
}

TEST_F(ConfigTest, FlagsWinOverTheFile) {
    const ConfigLoad l = load({"--config", dir.file("server.ini"), "--listen", "127.0.0.1:0", "--database",
                               "postgresql://skyrend@127.0.0.1:5433/scores", "--latest-version", "0.5.0",
                               "--level-ids", "a, b", "--max-score", "5000"},
                              "env-key");
    ASSERT_TRUE(l.errors.empty()) << l.errors.front();
    EXPECT_EQ(l.config.listen_host, "127.0.0.1");
    EXPECT_EQ(l.config.listen_port, 0);
    EXPECT_EQ(l.config.database, "postgresql://skyrend@127.0.0.1:5433/scores");
    EXPECT_EQ(l.config.version.latest_version, "0.5.0");
    EXPECT_EQ(l.config.rules.level_ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(l.config.rules.max_score, 5000);
    EXPECT_EQ(l.config.keys.size(), 3u);  // the file's two and the environment's one
    EXPECT_TRUE(l.config.keys.accepts("env-key"));
}

TEST_F(ConfigTest, KeysNeverComeFromTheCommandLineOrServerIni) {
    const ConfigLoad flag = load({"--level-ids", "a", "--api-key", "secret-on-the-command-line"}, "k");
    ASSERT_FALSE(flag.errors.empty());
    for (const auto& e : flag.errors) EXPECT_EQ(e.find("secret-on-the-command-line"), std::string::npos) << e;

    write_file(dir.file("bad.ini"), "[server]\napi_key = hunter2\n[campaign]\nlevel_ids = a\n");
    const ConfigLoad in_file = load({"--config", dir.file("bad.ini")}, "k");
    ASSERT_EQ(in_file.errors.size(), 1u);
    EXPECT_NE(in_file.errors[0].find("keys do not go in server.ini"), std::string::npos);
    EXPECT_EQ(in_file.errors[0].find("hunter2"), std::string::npos);

    const ConfigLoad none = load({"--level-ids", "a"});
    ASSERT_EQ(none.errors.size(), 1u);
    EXPECT_NE(none.errors[0].find("no API keys"), std::string::npos);
}

TEST_F(ConfigTest, BadSettingsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"--listen", "nowhere"}, "[server] listen must be HOST:PORT"},
        {{"--listen", "127.0.0.1:70000"}, "[server] listen must be HOST:PORT"},
        {{"--database", "mysql://x"}, "[server] database must be sqlite:PATH or a postgresql:// URL"},
        {{"--max-score", "-4"}, "[campaign] max_score must be a whole number"},
        {{"--latest-version", "1.x"}, "[version] latest_version must be a dotted version"},
        {{"--submit-rate", "fast"}, "[limits] submit_rate must be a number"},
        {{"--pack", "/no/such/pack"}, "the pack's cannot read /no/such/pack/game.ini"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--level-ids", "a"});
        const ConfigLoad l = load(args, "k");
        ASSERT_FALSE(l.errors.empty()) << c.expected;
        EXPECT_TRUE(l.errors[0].starts_with(c.expected)) << l.errors[0];
    }
    EXPECT_FALSE(load({}, "k").errors.empty());  // no campaign at all
}

TEST_F(ConfigTest, DatabasePasswordsAreNotShown) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"postgresql://skyrend:s3cret@db.internal:5432/scores", "postgresql://skyrend:***@db.internal:5432/scores"},
        {"postgresql://skyrend:p@ss@db/scores", "postgresql://skyrend:***@db/scores"},
        {"postgres://db/scores?user=a&password=s3cret&sslmode=require",
         "postgres://db/scores?user=a&password=***&sslmode=require"},
        {"host=db password=s3cret dbname=scores", "host=db password=*** dbname=scores"},
        {"host=db password='se cret' dbname=scores", "host=db password=*** dbname=scores"},
        {"host=db password = 'it\\'s here' dbname=x", "host=db password = *** dbname=x"},
        {"password=last", "password=***"},
        {"sqlite:/var/lib/skyrend/scores.db", "sqlite:/var/lib/skyrend/scores.db"},
    };
    for (const auto& [given, shown] : cases) EXPECT_EQ(redact_database_url(given), shown) << given;
}

TEST(ApiKeys, AcceptOnlyExactKeys) {
    const ApiKeys keys({"alpha-key", "beta-key"});
    EXPECT_TRUE(keys.accepts("alpha-key"));
    EXPECT_TRUE(keys.accepts("beta-key"));
    for (const char* wrong : {"", "alpha", "alpha-key ", "alpha-kez", "beta-key-longer", "ALPHA-KEY"}) {
        EXPECT_FALSE(keys.accepts(wrong)) << wrong;
    }
    EXPECT_FALSE(ApiKeys(std::vector<std::string>{}).accepts(""));
    EXPECT_EQ(parse_key_list("a, b\n# c\n\n d \n"), (std::vector<std::string>{"a", "b", "d"}));
}

TEST(RateLimiter, BurstThenRefillAtTheRate) {
    RateLimiter limiter({.rate_per_second = 2.0, .burst = 3.0});
    const auto t0 = RateLimiter::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.try_take("client", t0));
    EXPECT_FALSE(limiter.try_take("client", t0));
    EXPECT_NEAR(limiter.seconds_until_token("client", t0), 0.5, 1e-9);
    EXPECT_TRUE(limiter.try_take("other", t0));  // each key has its own bucket
    EXPECT_TRUE(limiter.try_take("client", t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(limiter.try_take("client", t0 + std::chrono::milliseconds(600)));
    // Long idle: the bucket is full again, never fuller than the burst.
    const auto later = t0 + std::chrono::seconds(100);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.try_take("client", later));
    EXPECT_FALSE(limiter.try_take("client", later));
}

TEST(RateLimiter, ForgetsBucketsThatFilledUpAgain) {
    RateLimiter limiter({.rate_per_second = 10.0, .burst = 1.0});
    const auto t0 = RateLimiter::Clock::now();
    for (int i = 0; i < 5000; ++i) limiter.try_take("client-" + std::to_string(i), t0 + std::chrono::milliseconds(i));
    EXPECT_LT(limiter.bucket_count(), 4096u);
}

}  // namespace
}  // namespace skyrend::server::testing
