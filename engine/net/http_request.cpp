#include "engine/net/http_request.h"

#include "engine/core/scene_tree.h"

#include <atomic>
#include <unordered_map>
#include <utility>

namespace engine {

namespace {

std::atomic<bool> network_allowed_{true};

// One client per tree. The frame hook holds the only strong reference, so the client lives
// exactly as long as its tree; nodes keep weak ones. A dead tree's entry has expired and is
// replaced, even if a new tree reuses its address.
std::shared_ptr<HttpClient> shared_client_of(SceneTree& tree) {
    static std::unordered_map<const SceneTree*, std::weak_ptr<HttpClient>> clients;
    if (auto found = clients.find(&tree); found != clients.end()) {
        if (auto client = found->second.lock()) return client;
    }
    std::erase_if(clients, [](const auto& entry) { return entry.second.expired(); });
    auto client = std::make_shared<HttpClient>();
    tree.add_frame_hook(FramePhase::after_process, [client](double) { client->poll(); });
    clients[&tree] = client;
    return client;
}

}  // namespace

HttpClient& tree_http_client(SceneTree& tree) { return *shared_client_of(tree); }

void set_network_allowed(bool allowed) { network_allowed_ = allowed; }
bool network_allowed() { return network_allowed_; }

HttpRequest::HttpRequest(std::string name) : Node(std::move(name)) {}

HttpRequest::~HttpRequest() { cancel_request(); }

HttpError HttpRequest::request(const std::string& url, std::vector<std::string> headers, HttpMethod method,
                               std::string body) {
    if (is_busy()) return HttpError::busy;
    SceneTree* owner_tree = tree();
    if (owner_tree == nullptr || !network_allowed()) return HttpError::cannot_start;

    auto client = shared_client_of(*owner_tree);
    HttpRequestParams params{.method = method,
                             .url = url,
                             .headers = std::move(headers),
                             .body = std::move(body),
                             .timeout_seconds = timeout_seconds_};
    HttpStart started = client->start(std::move(params), [self = weak_ref<HttpRequest>()](const HttpResult& result) {
        if (HttpRequest* node = self.get()) node->_on_transfer_done(result);
    });
    if (!started.ok()) return started.error;
    client_ = client;
    transfer_ = started.handle;
    return HttpError::none;
}

void HttpRequest::cancel_request() {
    if (transfer_) {
        if (auto client = client_.lock()) client->cancel(*transfer_);
        transfer_.reset();
    }
    pending_.reset();
}

void HttpRequest::_on_transfer_done(const HttpResult& result) {
    transfer_.reset();
    pending_ = result;
}

void HttpRequest::_process(double /*dt*/) {
    if (!pending_) return;
    // Not busy any more by the time listeners hear of it, so they may start the next request.
    const HttpResult result = std::move(*pending_);
    pending_.reset();
    request_completed.emit(result.kind, result.status, result.body);
}

void HttpRequest::_exit_tree() { cancel_request(); }

}  // namespace engine
