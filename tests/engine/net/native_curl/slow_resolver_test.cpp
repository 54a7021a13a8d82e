// libcurl's loading and its name look-ups, in an executable of their own: this one supplies its own
// getaddrinfo (exported, so it comes before the C library's for libcurl's resolver thread too),
// which holds look-ups of one made-up host until the test lets them go.
#include "engine/core/scene_tree.h"
#include "engine/net/http_client.h"
#include "engine/net/http_request.h"
#include "engine/net/native/curl_handles.h"
#include "tests/engine/net/loopback_server.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* SLOW_HOST = "slow-dns.skyrend.test";
// Far longer than any test here waits for itself; a cancel that waited for the look-up would
// come back only after it, with the look-up over.
constexpr auto LOOKUP_HOLD = 20s;

struct SlowDns {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    int left = 0;
    bool released = false;
};

SlowDns& slow_dns() {
    static SlowDns dns;
    return dns;
}

}  // namespace

extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const addrinfo* __restrict hints, addrinfo** __restrict found) {
    if (node != nullptr && std::strcmp(node, SLOW_HOST) == 0) {
        SlowDns& dns = slow_dns();
        std::unique_lock lock(dns.mutex);
        ++dns.entered;
        dns.changed.notify_all();
        dns.changed.wait_for(lock, LOOKUP_HOLD, [&dns] { return dns.released; });
        ++dns.left;
        dns.changed.notify_all();
        return EAI_NONAME;
    }
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, found);
}

namespace engine {
namespace {

constexpr double FRAME = 1.0 / 60.0;

// ---------------------------------------------------------------------------------------------
// Loading libcurl. This must be the first test of the process: it looks at who loads the library.
// ---------------------------------------------------------------------------------------------

TEST(CurlLoading, PreloadLoadsOffTheCallingThreadAndTheFirstRequestWaitsForIt) {
    ASSERT_EQ(curl::loaded_on_thread(), std::thread::id{})
        << "something in this process used the network first; run this test on its own";
    test::LoopbackServer server([](httplib::Server& routes) {
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
    });

    preload_http_library();
    preload_http_library();  // a second call starts nothing more
    HttpClient client;       // straight away: waits for the load under way, if it is not done
    std::string body;
    const HttpStart started = client.start({.url = server.url("/hello")},
                                           [&body](const HttpResult& result) { body = result.body; });
    ASSERT_TRUE(started.ok()) << http_error_text(started.error);
    EXPECT_NE(curl::loaded_on_thread(), std::thread::id{});
    EXPECT_NE(curl::loaded_on_thread(), std::this_thread::get_id()) << "the library was loaded on the caller's thread";
    ASSERT_TRUE(test::poll_until(client, [&body] { return !body.empty(); }));
    EXPECT_EQ(body, "hello");
}

// ---------------------------------------------------------------------------------------------
// Letting go of a request whose name look-up is still running
// ---------------------------------------------------------------------------------------------

enum class LetGo { cancel_request, free_node, quit };

struct LetGoCase {
    const char* name;
    LetGo how;
    bool quick_exit;  // the libcurl option; off, the way an older library behaves
};
void PrintTo(const LetGoCase& c, std::ostream* out) { *out << c.name; }

class SlowLookup : public ::testing::TestWithParam<LetGoCase> {
protected:
    void SetUp() override {
        // A proxy from the environment would be looked up instead of the host.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        curl::set_quick_exit_allowed(GetParam().quick_exit);
        std::lock_guard lock(slow_dns().mutex);  // the last test's look-ups have all left
        slow_dns().entered = 0;
        slow_dns().left = 0;
        slow_dns().released = false;
    }
    void TearDown() override {
        // Let every held look-up end, and wait until each has left, so that none outlives the test.
        SlowDns& dns = slow_dns();
        std::unique_lock lock(dns.mutex);
        dns.released = true;
        dns.changed.notify_all();
        dns.changed.wait_for(lock, 10s, [&dns] { return dns.left == dns.entered; });
        EXPECT_EQ(dns.left, dns.entered) << "a look-up was still running at the end";
        curl::set_quick_exit_allowed(true);
    }

    static int lookups_entered() {
        std::lock_guard lock(slow_dns().mutex);
        return slow_dns().entered;
    }
    static bool lookup_still_running() {
        std::lock_guard lock(slow_dns().mutex);
        return slow_dns().entered > slow_dns().left;
    }
};

TEST_P(SlowLookup, LettingGoReturnsWithTheLookupStillRunning) {
    const LetGoCase& c = GetParam();
    auto tree = std::make_unique<SceneTree>();
    Node& scene = tree->set_current_scene(std::make_unique<Node>("Scene"));
    auto& http = scene.create_child<HttpRequest>();
    int heard = 0;
    http.request_completed.connect(scene, [&heard](HttpResultKind, int, const std::string&) { ++heard; });
    ASSERT_EQ(http.request(std::string("http://") + SLOW_HOST + "/table.json"), HttpError::none);

    // Frames until libcurl's resolver thread is inside the look-up.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (lookups_entered() == 0 && std::chrono::steady_clock::now() < deadline) {
        tree->step(FRAME);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(lookups_entered(), 1) << "the request never reached the name look-up";

    switch (c.how) {
        case LetGo::cancel_request: http.cancel_request(); break;
        case LetGo::free_node:
            http.queue_free();
            tree->step(FRAME);
            break;
        case LetGo::quit: tree.reset(); break;
    }
    // Had it waited for the look-up, the look-up would be over by now.
    EXPECT_TRUE(lookup_still_running()) << "letting go of the request waited for its name look-up";

    if (tree) {
        EXPECT_EQ(tree_http_client(*tree).active_count(), 0u);
        // Once the look-up ends, a parked transfer leaves quietly: no signal, nothing active.
        {
            std::lock_guard lock(slow_dns().mutex);
            slow_dns().released = true;
            slow_dns().changed.notify_all();
        }
        for (int i = 0; i < 30; ++i) {
            tree->step(FRAME);
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_EQ(heard, 0) << "a request let go of still answered";
        EXPECT_EQ(tree_http_client(*tree).active_count(), 0u);
        tree.reset();  // quitting afterwards holds nothing up either
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SlowLookup,
    ::testing::Values(LetGoCase{"cancel", LetGo::cancel_request, true}, LetGoCase{"free_node", LetGo::free_node, true},
                      LetGoCase{"quit", LetGo::quit, true}, LetGoCase{"cancel_parked", LetGo::cancel_request, false},
                      LetGoCase{"free_node_parked", LetGo::free_node, false},
                      LetGoCase{"quit_reaped", LetGo::quit, false}),
    [](const ::testing::TestParamInfo<LetGoCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
