#pragma once
// The request node: one HTTP request at a time, answered by a signal on the main thread
// in a later frame than the request.
//
//   auto& fetch = create_child<engine::HttpRequest>("LeaderboardRequest");
//   fetch.set_timeout(10.0);
//   fetch.request_completed.connect(*this, [this](engine::HttpResultKind result, int status,
//                                                 const std::string& body) { _on_fetched(result, status, body); });
//   if (fetch.request(url) != engine::HttpError::none) { /* not sent: bad address, or busy */ }
//
// Freeing the node (or taking it out of the tree) drops its transfer, and no signal follows.
// The node follows the world pause like any other: a pausable node that is frozen when its answer
// arrives emits once it runs again.
//
// Every request node of a tree shares one HttpClient. It is made on the first request and
// polled by a frame hook right after the nodes' `_process` step; the answer is then emitted from
// the node's own `_process` in the next frame. The app has nothing to call.
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/net/http_client.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class SceneTree;

/// Process-wide: while false, every request node refuses to start (HttpError::cannot_start) and
/// nothing is sent. Programs that must never reach a service (the capture tools) turn it off.
void set_network_allowed(bool allowed);
[[nodiscard]] bool network_allowed();

/// The client that serves `tree`'s request nodes; made and hooked into the frame on first use,
/// destroyed with the tree (its transfers dropped).
HttpClient& tree_http_client(SceneTree& tree);

class HttpRequest : public Node {
public:
    explicit HttpRequest(std::string name = "HttpRequest");
    ~HttpRequest() override;

    /// Starts a request. HttpError::busy while the previous answer is still to come, invalid_* for
    /// an address or header the client refuses, cannot_start outside the tree or while the network
    /// is not allowed. Never emits by itself.
    [[nodiscard]] HttpError request(const std::string& url, std::vector<std::string> headers = {},
                                    HttpMethod method = HttpMethod::get, std::string body = {});

    /// Whole-request limit for the next request, seconds; 0 or less: none. Default 10.
    void set_timeout(double seconds) { timeout_seconds_ = seconds; }
    double timeout() const { return timeout_seconds_; }

    /// True from a started request until its signal has been emitted or it was cancelled.
    bool is_busy() const { return transfer_.has_value() || pending_.has_value(); }

    /// Drops the request in flight, if any; no signal follows.
    void cancel_request();

    /// The answer: how the transfer ended, the HTTP status (0 without an answer) and the body bytes.
    /// The body is valid during the emit only. The node is no longer busy when this is emitted.
    Signal<HttpResultKind, int, const std::string&> request_completed;

    void _process(double dt) final;
    void _exit_tree() override;

private:
    void _on_transfer_done(const HttpResult& result);

    double timeout_seconds_ = HttpRequestParams{}.timeout_seconds;
    std::weak_ptr<HttpClient> client_;     // the tree's client, while it lives
    std::optional<HttpHandle> transfer_;   // the request in flight
    std::optional<HttpResult> pending_;    // an answer waiting for this node's next _process
};

}  // namespace engine
