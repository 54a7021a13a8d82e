/*
 * Drives HttpClient against small HTTP servers on the loopback interface, each test setting up the
 * routes it needs. A request goes in through start(), which reports at once whether it was
 * accepted; its result arrives later, through a callback run while the test polls the client.
 * Route handlers run on the server's threads, so what they share with the test is guarded by a
 * mutex or is atomic. Where timing matters, a Gate holds the server's answer back until the test
 * opens it or the wait runs out.
 */
#include "engine/net/http_client.h"

#include "tests/engine/net/loopback_server.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace engine {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::poll_until;

// Records the one completion a test expects, and in which poll() it came.
struct Completion {
    // Empty until the callback has run, so tests assert on `calls` before they dereference it.
    std::optional<HttpResult> result;
    int calls = 0;
    HttpClient::Callback callback() {
        // The callback keeps a pointer to this object, so the Completion must stay in place for as
        // long as its request can still complete.
        return [this](const HttpResult& r) {
            result = r;
            ++calls;
        };
    }
};

// Holds a TCP port on 127.0.0.1 that is bound but not listening: connecting to it is refused.
class RefusingPort {
#if defined(_WIN32)
    using Socket = SOCKET;
    static constexpr Socket NO_SOCKET = INVALID_SOCKET;
    static void close_socket(Socket s) { ::closesocket(s); }
    // Winsock must be started before any other socket call. As a member it is set up before the
    // constructor's body runs, and torn down only after the destructor's body has closed the
    // socket.
    struct Winsock {
        Winsock() {
            WSADATA data;
            ::WSAStartup(MAKEWORD(2, 2), &data);
        }
        ~Winsock() { ::WSACleanup(); }
    } winsock_;
#else
    using Socket = int;
    static constexpr Socket NO_SOCKET = -1;
    static void close_socket(Socket s) { ::close(s); }
#endif

public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname() then writes the chosen one back
        // into `address`.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        // If any of these steps fails, port_ stays 0, which the test checks before it uses the
        // port.
        if (fd_ != NO_SOCKET && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    // The socket stays open for the object's whole life, which keeps the port taken, so no other
    // program can start listening on it in the middle of a test.
    ~RefusingPort() {
        if (fd_ != NO_SOCKET) close_socket(fd_);
    }
    int port() const { return port_; }

private:
    Socket fd_ = NO_SOCKET;
    int port_ = 0;
};

// The tutorial: a GET with the extra header lines a service wants, answered a frame or more later.
TEST(HttpClient, HelloGetSendsHeaderLinesAndHandsBackTheAnswer) {
    // The handler writes the `seen_` strings on a server thread and the test reads them on its
    // own, so both sides take this lock.
    std::mutex mutex;
    std::string seen_key, seen_accept, seen_method, seen_body;
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/leaderboard.php", [&](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            seen_key = request.get_header_value("X-API-Key");
            seen_accept = request.get_header_value("Accept");
            seen_method = request.method;
            seen_body = request.body;
            response.set_content(R"({"ok":true})", "application/json");
        });
    });

    HttpClient client;
    Completion done;
    // No method is named here, so this also pins down the default: the server must see a GET.
    auto started = client.start({.url = server.url("/leaderboard.php"),
                                 .headers = {"X-API-Key: k-123", "Accept: application/json"}},
                                done.callback());
    ASSERT_TRUE(started.ok()) << http_error_text(started.error);
    EXPECT_TRUE(client.is_active(started.handle));
    EXPECT_EQ(done.calls, 0) << "never completes inside start()";

    // An assertion rather than an expectation, because the lines below dereference a result that
    // would be empty if no answer came.
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.result->kind, HttpResultKind::success);
    EXPECT_EQ(done.result->status, 200);
    EXPECT_EQ(done.result->body, R"({"ok":true})");
    // Completion retires the handle, and the client no longer counts the transfer as active.
    EXPECT_FALSE(client.is_active(started.handle));
    EXPECT_EQ(client.active_count(), 0u);

    std::lock_guard lock(mutex);
    EXPECT_EQ(seen_method, "GET");
    EXPECT_EQ(seen_key, "k-123");
    EXPECT_EQ(seen_accept, "application/json");
    EXPECT_EQ(seen_body, "");
}

TEST(HttpClient, PostSendsTheBodyWithItsContentType) {
    std::mutex mutex;
    std::string seen_method, seen_type, seen_body;
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Post("/submit-score.php", [&](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            seen_method = request.method;
            seen_type = request.get_header_value("Content-Type");
            seen_body = request.body;
            response.status = 201;
            response.set_content("accepted", "text/plain");
        });
    });

    // Long enough that libcurl would otherwise stop to ask for "100 Continue", and with bytes
    // a text-only path would mangle.
    std::string body = R"({"player_name":"Ünal \"Ace\"","stats":")";
    // The filler makes the body a little over 64 KiB; the line after it closes the JSON string and
    // object opened above.
    body.append(64 * 1024, 'x');
    body += "\"}";

    HttpClient client;
    Completion done;
    auto started = client.start({.method = HttpMethod::post,
                                 .url = server.url("/submit-score.php"),
                                 .headers = {"Content-Type: application/json"},
                                 .body = body},
                                done.callback());
    ASSERT_TRUE(started.ok()) << http_error_text(started.error);
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    EXPECT_EQ(done.result->kind, HttpResultKind::success);
    // A status other than 200 is passed through as the server set it.
    EXPECT_EQ(done.result->status, 201);
    EXPECT_EQ(done.result->body, "accepted");

    std::lock_guard lock(mutex);
    EXPECT_EQ(seen_method, "POST");
    EXPECT_EQ(seen_type, "application/json");
    // The whole string is compared, so a lost tail, a changed non-ASCII byte or an altered escape
    // would show.
    EXPECT_EQ(seen_body, body);
}

TEST(HttpClient, ServerErrorIsAnAnswerWithItsStatusAndBody) {
    LoopbackServer server([](httplib::Server& routes) {
        routes.Get("/version.php", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("database is down", "text/plain");
        });
    });
    HttpClient client;
    Completion done;
    ASSERT_TRUE(client.start({.url = server.url("/version.php")}, done.callback()).ok());
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    // `success` means only that a complete HTTP answer arrived. Callers have to look at the status
    // to tell a 500 from a 200.
    EXPECT_EQ(done.result->kind, HttpResultKind::success);
    EXPECT_EQ(done.result->status, 500);
    EXPECT_EQ(done.result->body, "database is down");
}

TEST(HttpClient, WholeRequestTimeOutEndsASlowAnswer) {
    // Declared before the server, so it is destroyed after it, and a handler still waiting never
    // touches a dead gate.
    test::Gate gate;
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
            gate.wait(10s);
            response.set_content("too late", "text/plain");
        });
    }, &gate);

    HttpClient client;
    Completion done;
    const auto began = std::chrono::steady_clock::now();
    // Nothing in this test opens the gate, so for up to ten seconds only the 0.2 second limit can
    // end the request.
    ASSERT_TRUE(client.start({.url = server.url("/slow"), .timeout_seconds = 0.2}, done.callback()).ok());
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    const auto waited = std::chrono::steady_clock::now() - began;

    EXPECT_EQ(done.result->kind, HttpResultKind::timeout);
    // Status 0 with an empty body is how a request that got no answer looks.
    EXPECT_EQ(done.result->status, 0);
    EXPECT_EQ(done.result->body, "");
    // The lower bound leaves 50 ms of slack under the 200 ms limit, and still catches a client
    // that gives up at once.
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 5s) << "the limit, not the server, ended the request";
}

TEST(HttpClient, RefusedConnectionIsCannotConnect) {
    // Lives until the test ends, so the port can't be taken over while the client is connecting.
    RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    HttpClient client;
    Completion done;
    // start() succeeds even though nobody listens: the refusal is only found out while the
    // transfer runs, so it comes through the callback and not as a start error.
    ASSERT_TRUE(
        client.start({.url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/"}, done.callback()).ok());
    EXPECT_EQ(done.calls, 0);
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    EXPECT_EQ(done.result->kind, HttpResultKind::cannot_connect);
    EXPECT_EQ(done.result->status, 0);
}

TEST(HttpClient, RedirectIsHandedBackNotFollowed) {
    // Set from a server thread, hence atomic.
    std::atomic<bool> target_reached{false};
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/target");
        });
        routes.Get("/target", [&](const httplib::Request&, httplib::Response& response) {
            target_reached = true;
            response.set_content("followed", "text/plain");
        });
    });
    HttpClient client;
    Completion done;
    // The key header shows what is at stake: a client that followed the redirect could pass the
    // key on to an address the caller never chose. The 302 is handed back as a success instead,
    // and the caller decides.
    ASSERT_TRUE(client.start({.url = server.url("/moved"), .headers = {"X-API-Key: secret"}}, done.callback()).ok());
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    EXPECT_EQ(done.result->kind, HttpResultKind::success);
    EXPECT_EQ(done.result->status, 302);
    EXPECT_FALSE(target_reached);
}

TEST(HttpClient, AnswerLongerThanTheLimitFails) {
    LoopbackServer server([](httplib::Server& routes) {
        routes.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(200 * 1024, 'z'), "text/plain");
        });
    });
    HttpClient client;
    Completion done;
    // The answer is 200 KiB against a limit of 64 KiB. The result is a failure with an empty body,
    // so a caller never mistakes the first part for the whole.
    ASSERT_TRUE(client.start({.url = server.url("/big"), .max_body_bytes = 64 * 1024}, done.callback()).ok());
    ASSERT_TRUE(poll_until(client, [&] { return done.calls > 0; }));
    EXPECT_EQ(done.result->kind, HttpResultKind::failure);
    EXPECT_EQ(done.result->body, "");
}

TEST(HttpClient, RejectsRequestsItMustNotSend) {
    struct Case {
        const char* what;
        HttpRequestParams params;
        HttpError expected;
    };
    // No server is needed, as each of these must be turned down before anything is sent. A line
    // break in an address or header matters because it would end the current line and let the rest
    // pass as a header of its own.
    const Case cases[] = {
        {"empty address", {.url = ""}, HttpError::invalid_url},
        {"no scheme", {.url = "127.0.0.1/leaderboard.php"}, HttpError::invalid_url},
        {"no host", {.url = "http://"}, HttpError::invalid_url},
        {"file scheme", {.url = "file:///etc/passwd"}, HttpError::invalid_url},
        {"ftp scheme", {.url = "ftp://127.0.0.1/x"}, HttpError::invalid_url},
        {"line break in address", {.url = "http://127.0.0.1/a\r\nX-Evil: 1"}, HttpError::invalid_url},
        {"header smuggling a second line",
         {.url = "http://127.0.0.1/", .headers = {"X-API-Key: k\r\nX-Admin: yes"}},
         HttpError::invalid_header},
        {"header without a colon", {.url = "http://127.0.0.1/", .headers = {"X-API-Key k"}}, HttpError::invalid_header},
        {"header with an empty name", {.url = "http://127.0.0.1/", .headers = {": value"}}, HttpError::invalid_header},
        {"header name with a space", {.url = "http://127.0.0.1/", .headers = {"X Key: v"}}, HttpError::invalid_header},
        {"GET with a body", {.url = "http://127.0.0.1/", .body = "x"}, HttpError::body_with_get},
    };
    HttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool called = false;
        // `called` belongs to this round of the loop, so the poll that could deliver a stray
        // callback has to happen within the same round.
        auto started = client.start(c.params, [&](const HttpResult&) { called = true; });
        EXPECT_EQ(started.error, c.expected);
        EXPECT_FALSE(started.handle);
        // The free function and start() must agree, so a caller can check a request beforehand and
        // get the same verdict.
        EXPECT_EQ(validate_http_request(c.params), c.expected);
        client.poll();
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(client.active_count(), 0u);

    // Upper-case schemes and explicit ports are ordinary addresses.
    EXPECT_EQ(validate_http_request({.url = "HTTPS://127.0.0.1:8443/version.php?client_id=a%20b"}), HttpError::none);
}

TEST(HttpClient, CancelledTransferNeverCallsBack) {
    test::Gate gate;
    std::atomic<int> answered{0};
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/held", [&](const httplib::Request&, httplib::Response& response) {
            gate.wait(10s);
            response.set_content("late", "text/plain");
            ++answered;
        });
        routes.Get("/quick", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("quick", "text/plain");
        });
    }, &gate);

    HttpClient client;
    Completion cancelled, kept;
    auto held = client.start({.url = server.url("/held")}, cancelled.callback());
    ASSERT_TRUE(held.ok());
    for (int frame = 0; frame < 5; ++frame) client.poll();  // the request is on the wire
    // The server is still waiting at the gate here, so the cancel hits a transfer that has had no
    // answer yet.
    client.cancel(held.handle);
    EXPECT_FALSE(client.is_active(held.handle));
    client.cancel(held.handle);  // a second cancel of a stale handle is harmless

    // Opening the gate lets the held handler finish. Polling for the quick request then gives the
    // client time in which a transfer that was not really cancelled could still call back.
    gate.open();
    ASSERT_TRUE(client.start({.url = server.url("/quick")}, kept.callback()).ok());
    ASSERT_TRUE(poll_until(client, [&] { return kept.calls > 0; }));
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(kept.result->body, "quick");
}

TEST(HttpClient, DestroyingTheClientDropsTransfersInFlight) {
    test::Gate gate;
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/held", [&](const httplib::Request&, httplib::Response& response) {
            gate.wait(10s);
            response.set_content("late", "text/plain");
        });
    }, &gate);
    // Lives outside the block below, so the count can still be read once the client is gone.
    Completion done;
    {
        HttpClient client;
        ASSERT_TRUE(client.start({.url = server.url("/held")}, done.callback()).ok());
        // Both requests share one Completion; a callback from either would raise the count.
        ASSERT_TRUE(client.start({.url = server.url("/held")}, done.callback()).ok());
        // These polls get the transfers going, so that the client is destroyed with work under way
        // and not just with queued requests.
        for (int frame = 0; frame < 5; ++frame) client.poll();
    }
    EXPECT_EQ(done.calls, 0);
}

TEST(HttpClient, CallbackMayStartTheNextRequestWhichCompletesInALaterPoll) {
    std::atomic<int> hits{0};
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/n", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::to_string(++hits), "text/plain");
        });
    });

    HttpClient client;
    int poll_index = 0;
    int first_done_in = -1, second_done_in = -1;
    std::string second_body;
    // The callback uses `client` from inside its own poll(), so start() has to work while the
    // client is handing out results.
    ASSERT_TRUE(client.start({.url = server.url("/n")}, [&](const HttpResult&) {
        first_done_in = poll_index;
        auto next = client.start({.url = server.url("/n")}, [&](const HttpResult& r) {
            second_done_in = poll_index;
            second_body = r.body;
        });
        EXPECT_TRUE(next.ok());
        client.poll();  // re-entrant poll is ignored
    }).ok());

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The loop is written out because poll_index must go up before each poll; both callbacks read
    // it to record the poll they ran in.
    while (second_done_in < 0 && std::chrono::steady_clock::now() < deadline) {
        ++poll_index;
        client.poll();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(first_done_in, 0);
    ASSERT_GE(second_done_in, 0);
    // If the first answer came in poll 7, the second may come in poll 8 at the earliest, even
    // though its request was started during poll 7.
    EXPECT_GT(second_done_in, first_done_in);
    // The server numbers its answers, so "2" shows that the second callback got the second answer
    // and not a repeat of the first.
    EXPECT_EQ(second_body, "2");
}

}  // namespace
}  // namespace engine
