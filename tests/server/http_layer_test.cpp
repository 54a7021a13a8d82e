// The service's HTTP layer on the wire, through raw sockets: what it refuses before reading a
// body, pipelined and half-closed requests, slow senders that must not hold a thread, the
// connection caps and the time-outs.
#include <gtest/gtest.h>

#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

// Googletest builds a new fixture for each test, so no test sees another's database. A
// RunningService local to a test body is destroyed before the fixture's members, so the directory
// outlives the service that keeps its database there.
class HttpLayerTest : public ::testing::Test {
protected:
    // Returned by value, so a test can change limits and deadlines in its own copy before it
    // starts a service. The path is the same on each call: a test that needs a fresh database for
    // a second service must name another file.
    ServerConfig config() const { return test_config("sqlite:" + dir.file("scores.db")); }
    TempDir dir;
};

// With no Connection header, an HTTP/1.1 connection stays open after the answer. The pipelining,
// idle-time and connection-cap tests depend on that.
std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// Content-Length is the exact byte count of the body. In a pipeline a wrong count would make the
// server read the next request from the wrong place.
std::string post_submission(const std::string& body, const std::string& key = TEST_KEY) {
    return "POST /submit-score.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-API-Key: " + key +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(HttpLayerTest, RequestsPastALimitAreRefusedInJsonBeforeTheirBodyIsRead) {
    std::string many_fields;
    // These 100 fields and Host make 101, yet the fields come to only 1490 bytes (10 of 14 and 90
    // of 15). So this case meets the limit on the number of fields, while the single 9000-byte
    // field further down meets the limit on size.
    for (int i = 0; i < 100; ++i) many_fields += "X-Field-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
        const char* allow;  ///< the Allow header expected, or null
    };
    // No case carries an X-API-Key, so the 415 and 413 answers also show that these checks come
    // before the key check, which would give 401. The 70000-byte case sends no body at all: its
    // answer can rest only on the declared length.
    const std::vector<Case> cases = {
        {"another method", "PUT /leaderboard.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405, "GET, OPTIONS"},
        {"GET where only POST is", get("/submit-score.php"), 405, "POST, OPTIONS"},
        {"no such path", get("/admin.php"), 404, nullptr},
        {"a gzip body", "POST /submit-score.php HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd",
         415, nullptr},
        {"a coded transfer", "POST /submit-score.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
         415, nullptr},
        {"too many header fields", "GET /leaderboard.php HTTP/1.1\r\nHost: x\r\n" + many_fields + "\r\n", 431, nullptr},
        {"headers too large", "GET /leaderboard.php HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n", 431,
         nullptr},
        {"a declared body too large", "POST /submit-score.php HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n", 413, nullptr},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400, nullptr},
    };
    RunningService service(config());
    for (const Case& c : cases) {
        // A new connection for each case, so that bytes left over from a refused request cannot be
        // read as the start of the next one.
        RawConnection connection(service.port());
        ASSERT_TRUE(connection.connected());
        connection.send(c.request);
        const auto answer = connection.read_answer();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->status, c.status) << c.name;
        // The last argument turns off parse exceptions: a malformed body gives a discarded value
        // here, and the checks below then fail the test.
        const Json body = Json::parse(answer->body, nullptr, false);
        EXPECT_EQ(body["ok"], false) << c.name << ": " << answer->body;
        EXPECT_TRUE(body["error"].is_string() && !body["error"].get<std::string>().empty()) << c.name;
        EXPECT_TRUE(answer->header("Content-Type").starts_with("application/json")) << c.name;
        if (c.allow) {
            EXPECT_EQ(answer->header("Allow"), c.allow) << c.name;
        }
    }
    EXPECT_EQ(service.database().submission_count(), 0);
}

TEST_F(HttpLayerTest, AChunkedBodyIsCutOffAtTheLimitAsItArrivesBeforeTheKeyIsLookedAt) {
    RunningService service(config());
    RawConnection connection(service.port());
    // No key: were the whole body read first, the answer would be 401.
    connection.send("POST /submit-score.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The chunk size is written in hexadecimal: 400 is 1024 bytes. Sixty-four chunks make exactly
    // 65536 bytes, so the 65th is the first past the limit. The closing zero-length chunk is not
    // sent, so an answer can only come while the body is still unfinished.
    const std::string chunk = "400\r\n" + std::string(1024, ' ') + "\r\n";
    // 100 KiB, well past the limit; the server may close before all of it is sent.
    for (int i = 0; i < 100 && connection.send(chunk); ++i) {
    }
    const auto answer = connection.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413);
    EXPECT_EQ(Json::parse(answer->body, nullptr, false)["error"], "body: larger than 65536 bytes");
    // The rest of the body has no known end, so the connection cannot be used for another request
    // and has to be closed.
    EXPECT_TRUE(connection.closed_by_peer());
}

TEST_F(HttpLayerTest, PipelinedRequestsAreAnsweredInOrderAndAHalfClosedConnectionStillGetsItsAnswers) {
    RunningService service(config());
    RawConnection connection(service.port());
    // A submission, then the table: the second answer must already show the first.
    connection.send(post_submission(valid_record().dump()) + get("/leaderboard.php") +
                    get("/version.php?client_campaign_data_version=1") + get("/nothing.php"));
    // Only the sending side is closed, after all four requests are on their way. The server sees
    // the end of input but must still write its answers.
    connection.close_sending();
    std::vector<RawAnswer> answers;
    while (auto answer = connection.read_answer()) answers.push_back(std::move(*answer));
    // The loop above reads until no further answer comes, so this rules out a surplus answer as
    // well as a lost one. It must stop the test on failure, because the lines below index up to 3.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(Json::parse(answers[0].body, nullptr, false), Json({{"ok", true}}));
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_EQ(Json::parse(answers[1].body, nullptr, false)["global_best"], Json({{"player_name", "ACE"}, {"score", 1200}}));
    EXPECT_EQ(answers[2].status, 200);
    EXPECT_EQ(Json::parse(answers[2].body, nullptr, false)["client_campaign_data_version"], 1);
    EXPECT_EQ(answers[3].status, 404);
}

TEST_F(HttpLayerTest, AClientThatAsksToContinueGetsTheInterimAnswerAndThenItsOwn) {
    RunningService service(config());
    RawConnection connection(service.port());
    const std::string body = valid_record().dump();
    connection.send("POST /submit-score.php HTTP/1.1\r\nHost: x\r\nX-API-Key: " + std::string(TEST_KEY) +
                    "\r\nExpect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    // The body is held back until this arrives. A server that silently waited for the body would
    // leave both sides waiting, and the read would yield nothing.
    const auto interim = connection.read_answer();
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->status, 100);
    connection.send(body);
    const auto answer = connection.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(service.database().submission_count(), 1);
}

TEST_F(HttpLayerTest, SlowSendersHoldNoThreadAndAreAnswered408AtTheirDeadline) {
    ServerConfig c = config();
    c.io_threads = 1;  // one thread for every connection: a held thread would stall the normal client
    c.threads = 1;
    c.http.header_deadline = std::chrono::milliseconds(600);
    RunningService service(c);
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(service.port()));
        // The field has no line end and no blank line follows, so the header block stays open. The
        // bytes added later only lengthen the value of X-Slow.
        ASSERT_TRUE(slow.back()->send("GET /leaderboard.php HTTP/1.1\r\nHost: x\r\nX-Slow: a"));
    }
    auto client = service.client();
    for (int i = 0; i < 10; ++i) {
        const auto table = client.Get("/leaderboard.php");
        ASSERT_TRUE(table) << i;
        EXPECT_EQ(table->status, 200) << i;
        for (auto& s : slow) s->send("b");  // a byte each now and then: not enough to finish
    }
    for (auto& s : slow) {
        // Nothing more is sent here, so the server has to answer by its own timer, without a
        // complete request to set it off.
        const auto answer = s->read_answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 408);
        EXPECT_EQ(Json::parse(answer->body, nullptr, false)["ok"], false);
        EXPECT_TRUE(s->closed_by_peer());
    }
}

TEST_F(HttpLayerTest, AKeptAliveConnectionIsClosedAfterItsIdleTime) {
    ServerConfig c = config();
    c.http.idle_timeout = std::chrono::milliseconds(300);
    RunningService service(c);
    RawConnection connection(service.port());
    connection.send(get("/leaderboard.php"));
    const auto answer = connection.read_answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    // The answer did not announce a close, so the close seen next comes from the idle timer and
    // not from the end of this exchange.
    EXPECT_NE(answer->header("Connection"), "close");
    EXPECT_TRUE(connection.closed_by_peer());  // the read limit is 5 s, the idle time 0.3 s
}

TEST_F(HttpLayerTest, ConnectionsPastACapAreClosedAtOnceAndRoomReturnsWhenOneCloses) {
    struct Case {
        const char* name;
        std::size_t in_all;
        std::size_t per_address;
        bool behind_proxy;  ///< every connection comes from the proxy: only the cap in all holds
        bool fourth_refused;
    };
    // In each case one cap is 3 and the other 100, so only the small one can be reached. The third
    // case repeats the second with forwarded addresses trusted, and there the fourth connection
    // must be served.
    for (const Case& cap : {Case{"in all", 3, 100, false, true}, Case{"per address", 100, 3, false, true},
                            Case{"per address behind a proxy", 100, 3, true, false}}) {
        ServerConfig c = test_config("sqlite:" + dir.file(std::string(cap.name) + ".db"));
        c.http.max_connections = cap.in_all;
        c.http.max_connections_per_address = cap.per_address;
        c.trust_forwarded_for = cap.behind_proxy;
        RunningService service(c);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawConnection>(service.port()));
            held.back()->send(get("/leaderboard.php"));
            ASSERT_TRUE(held.back()->read_answer()) << cap.name << " " << i;  // accepted and counted
        }
        RawConnection fourth(service.port());
        fourth.send(get("/leaderboard.php"));
        // A refused connection gets no HTTP answer at all, not an error status, so the presence of
        // an answer is what tells the two outcomes apart.
        EXPECT_EQ(fourth.read_answer().has_value(), !cap.fourth_refused) << cap.name;
        if (!cap.fourth_refused) continue;
        // Read before the retries below, since a retry made too early may be refused too and raise
        // the count above one.
        EXPECT_EQ(service.service().metrics().refusals(cap.in_all == 3 ? Refusal::connections : Refusal::connections_per_address), 1u)
            << cap.name;
        held.pop_back();
        // The server sees the close a moment later; a few tries give it that moment.
        bool answered = false;
        // Up to 50 tries with 20 ms pauses, so about a second of waiting besides the reads. Each
        // failed connection goes out of scope before the next try and does not take up the room
        // itself.
        for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
            RawConnection again(service.port());
            again.send(get("/leaderboard.php"));
            answered = again.read_answer().has_value();
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(answered) << cap.name;
    }
}

}  // namespace
}  // namespace skyrend::server::testing
