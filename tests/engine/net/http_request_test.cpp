/*
 * Tests HTTP requests made through scene nodes: request() on an HttpRequest starts a transfer,
 * stepping the SceneTree moves it along, and the outcome is emitted as request_completed. The
 * trees are stepped by hand while the servers answer in real time, so the helper loops sleep
 * briefly between frames. An answer passes through two stages, first from the tree's shared
 * HttpClient to the node and then from the node to its listeners. The tests on freeing and pausing
 * stop between the two.
 */
#include "engine/net/http_request.h"

#include "engine/core/scene_tree.h"
#include "tests/engine/net/loopback_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace engine {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::LoopbackServer;

// Game time per step. The helpers sleep only about a millisecond of real time per frame, so the
// two clocks do not run together.
constexpr double FRAME = 1.0 / 60.0;

/// Runs frames (a millisecond of real time apart) until `done` holds or `limit` passes.
template <class Done>
bool step_until(SceneTree& tree, Done done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each step, so no further frame runs once it holds, and one
    // met in the last frame still counts after the deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        tree.step(FRAME);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void step_frames(SceneTree& tree, int frames) {
    for (int i = 0; i < frames; ++i) {
        tree.step(FRAME);
        std::this_thread::sleep_for(1ms);
    }
}

/// What one request node said, and in which frame.
struct Heard {
    // The starting values can't pass for a good answer: kind is `failure`, and status is -1, while
    // a request without an answer reports 0.
    int count = 0;
    HttpResultKind kind = HttpResultKind::failure;
    int status = -1;
    std::string body;
    std::uint64_t frame = 0;
};

void listen(HttpRequest& http, const Node& owner, Heard& heard, SceneTree& tree) {
    // `heard` and `tree` are captured by reference, so both must be alive whenever the node can
    // emit.
    http.request_completed.connect(owner, [&heard, &tree](HttpResultKind kind, int status, const std::string& body) {
        ++heard.count;
        heard.kind = kind;
        heard.status = status;
        heard.body = body;
        heard.frame = tree.frame();
    });
}

// The handler keeps a reference to `hits`, so callers declare the counter before the server. Each
// answer's body is the running count: "1", "2" and so on.
LoopbackServer counting_server(std::atomic<int>& hits) {
    return LoopbackServer([&hits](httplib::Server& routes) {
        routes.Get("/n", [&hits](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::to_string(++hits), "text/plain");
        });
    });
}

// Makes its request during a frame: from its own _process, or from a call deferred to the frame's end
// (the way a screen starts work once it is built).
class Requester : public Node {
public:
    enum class From { process, end_of_frame };
    Requester(From from, std::string url) : Node("Requester"), from_(from), url_(std::move(url)) {}

    // Null until _ready() creates the child; the test dereferences it right after adding the
    // Requester to the scene.
    HttpRequest* http = nullptr;
    std::optional<HttpError> error;
    std::uint64_t request_frame = 0;

    void _ready() override { http = &create_child<HttpRequest>("Http"); }
    void _process(double) override {
        // _process runs every frame, and this flag keeps it to a single request.
        if (asked_) return;
        asked_ = true;
        if (from_ == From::process) {
            ask();
        } else {
            call_deferred([this] { ask(); });
        }
    }

private:
    void ask() {
        // Read here and not in _process(), so it is the frame of the actual request in the
        // deferred case too.
        request_frame = tree()->frame();
        error = http->request(url_, {"Accept: text/plain"});
    }
    From from_;
    std::string url_;
    bool asked_ = false;
};

// The tutorial: a node makes a request during a frame and hears the answer in a later one.
TEST(HttpRequest, HelloAnswerArrivesAsASignalInALaterFrame) {
    std::atomic<int> hits{0};
    auto server = counting_server(hits);
    for (const auto from : {Requester::From::process, Requester::From::end_of_frame}) {
        SCOPED_TRACE(from == Requester::From::process ? "asked in _process" : "asked at the end of the frame");
        SceneTree tree;
        Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
        auto& requester = scene.create_child<Requester>(from, server.url("/n"));
        Heard heard;
        listen(*requester.http, scene, heard, tree);

        // One step is enough for both cases, since it runs _process() and also the calls deferred
        // to the end of the frame.
        tree.step(FRAME);
        ASSERT_EQ(requester.error, HttpError::none);
        EXPECT_TRUE(requester.http->is_busy());
        // A node carries one request at a time. The second is refused with `busy`, and the checks
        // below show that the first still completes normally.
        EXPECT_EQ(requester.http->request(server.url("/n")), HttpError::busy);

        ASSERT_TRUE(step_until(tree, [&] { return heard.count > 0; }));
        EXPECT_EQ(heard.count, 1);
        // Strictly greater: the signal must not come in the frame that made the request, wherever
        // in that frame it was made.
        EXPECT_GT(heard.frame, requester.request_frame);
        EXPECT_EQ(heard.kind, HttpResultKind::success);
        EXPECT_EQ(heard.status, 200);
        EXPECT_FALSE(heard.body.empty());
        EXPECT_FALSE(requester.http->is_busy());

        step_frames(tree, 3);
        EXPECT_EQ(heard.count, 1) << "one answer, one signal";
    }
}

TEST(HttpRequest, ListenerMayStartTheNextRequestFromTheSignal) {
    std::atomic<int> hits{0};
    auto server = counting_server(hits);
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& http = scene.create_child<HttpRequest>();
    std::vector<std::string> bodies;
    std::optional<HttpError> chained;
    http.request_completed.connect(scene, [&](HttpResultKind, int, const std::string& body) {
        bodies.push_back(body);
        // The node must already count as idle while it emits, or this call would return `busy`.
        // Only the first answer starts another request, which ends the chain at two.
        if (bodies.size() == 1) chained = http.request(server.url("/n"));
    });

    ASSERT_EQ(http.request(server.url("/n")), HttpError::none);
    ASSERT_TRUE(step_until(tree, [&] { return bodies.size() == 2; }));
    EXPECT_EQ(chained, HttpError::none);
    EXPECT_EQ(bodies, (std::vector<std::string>{"1", "2"}));
}

TEST(HttpRequest, FreeingTheNodeDropsItsRequestWithoutASignal) {
    enum class When { mid_transfer, answer_waiting };
    for (const When when : {When::mid_transfer, When::answer_waiting}) {
        SCOPED_TRACE(when == When::mid_transfer ? "freed mid-transfer" : "freed with the answer waiting");
        Gate gate;
        std::atomic<int> answered{0};
        LoopbackServer server([&](httplib::Server& routes) {
            routes.Get("/held", [&](const httplib::Request&, httplib::Response& response) {
                gate.wait(10s);
                response.set_content("late", "text/plain");
                ++answered;
            });
        }, &gate);

        SceneTree tree;
        Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
        auto& http = scene.create_child<HttpRequest>();
        int signals = 0;
        http.request_completed.connect(scene, [&](HttpResultKind, int, const std::string&) { ++signals; });
        // Watches the node without keeping it alive, so its expiry shows that the node is really
        // gone.
        const auto node = http.weak_ref<HttpRequest>();
        HttpClient& client = tree_http_client(tree);

        ASSERT_EQ(http.request(server.url("/held")), HttpError::none);
        step_frames(tree, 3);
        if (when == When::answer_waiting) {
            // Frames stop between the client's hand-over and the node's emit.
            gate.open();
            // A count of zero means that the client has finished with the transfer. step_until()
            // then stops at once, which leaves the answer with the node and its signal still to
            // come.
            ASSERT_TRUE(step_until(tree, [&] { return client.active_count() == 0; }));
            ASSERT_EQ(signals, 0) << "the answer came too early for this case";
        }
        // The node is freed within the next step. In the mid-transfer case this must also remove
        // its transfer from the client, as the count below shows.
        http.queue_free();
        tree.step(FRAME);
        EXPECT_TRUE(node.expired());
        EXPECT_EQ(client.active_count(), 0u);

        // Frees the handler in the mid-transfer case; in the other case the gate is open already.
        gate.open();
        ASSERT_TRUE(step_until(tree, [&] { return answered.load() == 1; }));
        // By now the server has produced its answer, and a few more frames give a leftover
        // callback the chance to show itself.
        step_frames(tree, 5);
        EXPECT_EQ(signals, 0);
    }
}

TEST(HttpRequest, TwoNodesHaveRequestsInFlightTogether) {
    // Each answer waits until both requests have reached the server.
    std::mutex mutex;
    // Waiting on this releases the mutex, which lets the second handler in to count its own
    // arrival.
    std::condition_variable arrived;
    int arrivals = 0;
    LoopbackServer server([&](httplib::Server& routes) {
        // The pattern captures the path's word and the handler sends it back, so /submit answers
        // "submit" and a mix-up between the two nodes would be seen.
        routes.Get(R"(/(\w+))", [&](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex);
            ++arrivals;
            arrived.notify_all();
            // If requests were sent one after the other, the first would wait here in vain and get
            // a 503 after five seconds rather than hang.
            const bool together = arrived.wait_for(lock, 5s, [&] { return arrivals >= 2; });
            response.status = together ? 200 : 503;
            response.set_content(request.matches[1].str(), "text/plain");
        });
    });

    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& fetch = scene.create_child<HttpRequest>("Fetch");
    auto& submit = scene.create_child<HttpRequest>("Submit");
    Heard heard_fetch, heard_submit;
    listen(fetch, scene, heard_fetch, tree);
    listen(submit, scene, heard_submit, tree);

    ASSERT_EQ(fetch.request(server.url("/leaderboard")), HttpError::none);
    ASSERT_EQ(submit.request(server.url("/submit")), HttpError::none);
    ASSERT_TRUE(step_until(tree, [&] { return heard_fetch.count > 0 && heard_submit.count > 0; }));
    EXPECT_EQ(heard_fetch.status, 200);
    EXPECT_EQ(heard_fetch.body, "leaderboard");
    EXPECT_EQ(heard_submit.status, 200);
    EXPECT_EQ(heard_submit.body, "submit");
}

TEST(HttpRequest, FrozenNodeEmitsOnceTheWorldPauseEnds) {
    std::atomic<int> hits{0};
    auto server = counting_server(hits);
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& frozen = scene.create_child<HttpRequest>("Frozen");
    auto& always = scene.create_child<HttpRequest>("Always");
    // This node keeps running while the tree is paused; the other keeps its default mode and
    // freezes.
    always.set_process_mode(ProcessMode::always);
    Heard heard_frozen, heard_always;
    listen(frozen, scene, heard_frozen, tree);
    listen(always, scene, heard_always, tree);

    tree.set_paused(true);
    ASSERT_EQ(frozen.request(server.url("/n")), HttpError::none);
    ASSERT_EQ(always.request(server.url("/n")), HttpError::none);
    // Waiting for the client to run empty as well makes sure that the frozen node's answer has
    // arrived, so only the pause can be holding its signal back.
    ASSERT_TRUE(step_until(tree, [&] { return heard_always.count > 0 && tree_http_client(tree).active_count() == 0; }));
    step_frames(tree, 3);
    EXPECT_EQ(heard_frozen.count, 0);
    // A node stays busy until it has emitted, not just until the transfer ends.
    EXPECT_TRUE(frozen.is_busy());

    tree.set_paused(false);
    // A single frame is enough, because the answer was already waiting.
    tree.step(FRAME);
    EXPECT_EQ(heard_frozen.count, 1);
    EXPECT_EQ(heard_frozen.kind, HttpResultKind::success);
}

TEST(HttpRequest, TimeOutReachesTheListenerWithoutAStatus) {
    Gate gate;
    LoopbackServer server([&](httplib::Server& routes) {
        routes.Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
            gate.wait(10s);
            response.set_content("too late", "text/plain");
        });
    }, &gate);

    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& http = scene.create_child<HttpRequest>();
    Heard heard;
    listen(http, scene, heard, tree);
    // Set before request(), so that the limit applies to the request made next.
    http.set_timeout(0.2);
    ASSERT_EQ(http.request(server.url("/slow")), HttpError::none);
    ASSERT_TRUE(step_until(tree, [&] { return heard.count > 0; }));
    EXPECT_EQ(heard.kind, HttpResultKind::timeout);
    EXPECT_EQ(heard.status, 0);
    EXPECT_EQ(heard.body, "");
}

TEST(HttpRequest, RequestsThatCannotBeSentSayWhyAndStayQuiet) {
    SceneTree tree;
    Node& scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
    auto& http = scene.create_child<HttpRequest>();
    int signals = 0;
    http.request_completed.connect(scene, [&](HttpResultKind, int, const std::string&) { ++signals; });

    // Refusals come back as the return value and never as a signal, so callers have to check it;
    // waiting for request_completed would be in vain.
    EXPECT_EQ(http.request(""), HttpError::invalid_url);
    EXPECT_EQ(http.request("ftp://127.0.0.1/scores"), HttpError::invalid_url);
    EXPECT_EQ(http.request("http://127.0.0.1/", {"X-API-Key: a\nX-Other: b"}), HttpError::invalid_header);
    EXPECT_EQ(http.request("http://127.0.0.1/", {}, HttpMethod::get, "body"), HttpError::body_with_get);
    // A refused request must not leave the node busy, or it would block the next valid one.
    EXPECT_FALSE(http.is_busy());

    // The address is valid, but this node was never added to a tree, so it has no tree whose
    // client could carry the request.
    HttpRequest detached;
    EXPECT_EQ(detached.request("http://127.0.0.1/"), HttpError::cannot_start);

    // Gives a signal queued by mistake a few frames in which to appear.
    step_frames(tree, 3);
    EXPECT_EQ(signals, 0);
}

}  // namespace
}  // namespace engine
