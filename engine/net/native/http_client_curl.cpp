// The desktop's HTTP client: libcurl's multi interface.
#include "engine/net/http_client.h"

#include "engine/core/log.h"
#include "engine/net/http_common.h"
#include "engine/net/native/curl_handles.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

// [SECTION] Checking addresses
// [SECTION] Transfers and their libcurl set-up
// [SECTION] HttpClient

namespace engine {

// ---------------------------------------------------------------------------
// [SECTION] Checking addresses
// ---------------------------------------------------------------------------
namespace {

constexpr const char* ALLOWED_PROTOCOLS = "http,https";

long timeout_ms(double seconds) { return static_cast<long>(http_timeout_ms(seconds)); }

HttpResultKind kind_for(CURLcode code) {
    switch (code) {
        case CURLE_OK: return HttpResultKind::success;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpResultKind::cannot_connect;
        case CURLE_OPERATION_TIMEDOUT: return HttpResultKind::timeout;
        default: return HttpResultKind::failure;
    }
}

}  // namespace

void preload_http_library() { curl::load_in_background(); }

bool is_http_url(const std::string& url) {
    if (url.empty() || http_text_has_line_break_or_nul(url)) return false;
    const curl::Api* api = curl::ensure_global_init();
    if (!api) return false;
    curl::Url parsed(api->url());
    if (!parsed || api->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* scheme_raw = nullptr;
    char* host_raw = nullptr;
    const bool has_scheme = api->url_get(parsed.get(), CURLUPART_SCHEME, &scheme_raw, 0) == CURLUE_OK;
    curl::Text scheme(scheme_raw);
    const bool has_host = api->url_get(parsed.get(), CURLUPART_HOST, &host_raw, 0) == CURLUE_OK;
    curl::Text host(host_raw);
    if (!has_scheme || !has_host || host.get()[0] == '\0') return false;
    return http_equals_ignoring_case(scheme.get(), "http") || http_equals_ignoring_case(scheme.get(), "https");
}

// ---------------------------------------------------------------------------
// [SECTION] Transfers and their libcurl set-up
// ---------------------------------------------------------------------------
namespace {

struct Transfer {
    std::uint64_t id = 0;
    curl::Easy easy;
    curl::Slist headers;
    std::string response;
    std::size_t max_body_bytes = 0;
    bool in_multi = false;
    bool quick_exit = false;  // may leave the multi handle with its name look-up still running
    bool abandoned = false;   // cancelled, but still in the multi handle until libcurl lets go
    std::uint64_t first_poll = 0;  // the first poll() after start(); completions wait for a later one
    HttpResult result;
    HttpClient::Callback on_done;
};

// libcurl hands the answer over in pieces; a piece that would pass the limit aborts the transfer.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->abandoned) return 0;  // nobody waits for it: stop at the first byte
    if (bytes > transfer->max_body_bytes - std::min(transfer->max_body_bytes, transfer->response.size())) return 0;
    try {
        transfer->response.append(data, bytes);
    } catch (...) {
        return 0;  // out of memory: fail this transfer, not the game
    }
    return bytes;
}

// Fills in every option of one transfer. False if libcurl refused any of them.
bool configure(Transfer& transfer, const HttpRequestParams& params) {
    CURL* easy = transfer.easy.get();
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl::api().easy_setopt(easy, option, value) == CURLE_OK; };

    set(CURLOPT_URL, params.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    set(CURLOPT_REDIR_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    set(CURLOPT_FOLLOWLOCATION, 0L);  // a redirect comes back as its own status; headers never follow it elsewhere
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_VERBOSE, 0L);  // headers carry keys; they are never printed
    set(CURLOPT_TIMEOUT_MS, timeout_ms(params.timeout_seconds));
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &write_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));

    bool has_expect = false;
    for (const auto& line : params.headers) {
        curl_slist* head = curl::api().slist_append(transfer.headers.get(), line.c_str());
        if (head == nullptr) return false;
        if (!transfer.headers) transfer.headers.reset(head);
        has_expect = has_expect || http_header_name_is(line, "Expect");
    }

    if (params.method == HttpMethod::post) {
        // Without this, libcurl waits for "100 Continue" before sending a larger body.
        if (!has_expect) {
            curl_slist* head = curl::api().slist_append(transfer.headers.get(), "Expect:");
            if (head == nullptr) return false;
            if (!transfer.headers) transfer.headers.reset(head);
        }
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(params.body.size()));
        set(CURLOPT_COPYPOSTFIELDS, params.body.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (transfer.headers) set(CURLOPT_HTTPHEADER, transfer.headers.get());
    // Without this, taking the transfer out of its multi handle during the name look-up waits for
    // libcurl's resolver thread (seconds on a slow DNS server). With it, the look-up is left to
    // end on its own and clean up after itself. Older libraries do not know the option.
    transfer.quick_exit = curl::quick_exit_allowed() &&
                          curl::api().easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    return ok;
}

HttpResult result_of(Transfer& transfer, CURLcode code) {
    HttpResult result;
    result.kind = kind_for(code);
    if (result.kind != HttpResultKind::success) return result;
    long status = 0;
    curl::api().easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    result.body = std::move(transfer.response);
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] HttpClient
// ---------------------------------------------------------------------------
// No cancel, free or quit waits on the network. A transfer that can leave its multi handle at
// once (quick exit) does so; one that cannot (an older libcurl, its look-up perhaps still
// running) is parked: it stays in the multi handle, nobody hears of it, it stops at its first
// byte, and it leaves once libcurl reports it done. Whatever is still parked when the client goes
// is handed, with the multi handle, to a reaper thread that waits for it there.
struct HttpClient::State : TransferTable<Transfer> {
    curl::Multi multi;
    std::vector<std::unique_ptr<Transfer>> parked;

    void remove_from_multi(Transfer& transfer) {
        if (transfer.in_multi) {
            curl::api().multi_remove_handle(multi.get(), transfer.easy.get());
            transfer.in_multi = false;
        }
    }

    /// Lets go of a transfer nobody waits for any more, without waiting on the network.
    void release(std::unique_ptr<Transfer> transfer) {
        transfer->on_done = nullptr;  // what it holds belongs to the main thread
        if (!transfer->in_multi || transfer->quick_exit) {
            remove_from_multi(*transfer);
            return;
        }
        transfer->abandoned = true;
        parked.push_back(std::move(transfer));
    }

    /// Moves every transfer on; finished ones leave the multi handle (parked ones are freed).
    void perform() {
        int running = 0;
        const curl::Api& api = curl::api();
        api.multi_perform(multi.get(), &running);
        int queued = 0;
        while (CURLMsg* message = api.multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            char* owner = nullptr;
            api.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
            auto* transfer = reinterpret_cast<Transfer*>(owner);
            const CURLcode code = message->data.result;  // read before the handle leaves: that frees the message
            remove_from_multi(*transfer);
            if (transfer->abandoned) {
                std::erase_if(parked, [transfer](const auto& held) { return held.get() == transfer; });
                continue;
            }
            transfer->result = result_of(*transfer, code);
            finished.push_back(transfer->id);
        }
    }
};

HttpClient::HttpClient() : state_(std::make_unique<State>()) {
    if (const curl::Api* api = curl::ensure_global_init()) state_->multi.reset(api->multi_init());
}

HttpClient::~HttpClient() {
    for (auto& [id, transfer] : state_->transfers) state_->release(std::move(transfer));
    state_->transfers.clear();
    if (state_->parked.empty()) return;  // every easy handle has left; the multi handle goes with the state
    // The reaper owns the multi handle and its last transfers from here on: nothing else touches them.
    std::thread([multi = std::move(state_->multi), parked = std::move(state_->parked)]() mutable {
        for (auto& transfer : parked) curl::api().multi_remove_handle(multi.get(), transfer->easy.get());
        parked.clear();
        multi.reset();
    }).detach();
}

HttpStart HttpClient::start(HttpRequestParams params, Callback on_done) {
    if (const HttpError error = validate_http_request(params); error != HttpError::none) return {{}, error};
    if (!state_->multi) return {{}, HttpError::cannot_start};

    auto transfer = std::make_unique<Transfer>();
    const curl::Api& api = curl::api();  // loaded: the multi handle exists
    transfer->easy.reset(api.easy_init());
    if (!transfer->easy) return {{}, HttpError::cannot_start};
    transfer->max_body_bytes = params.max_body_bytes;
    transfer->on_done = std::move(on_done);
    if (!configure(*transfer, params)) return {{}, HttpError::cannot_start};
    if (api.multi_add_handle(state_->multi.get(), transfer->easy.get()) != CURLM_OK) {
        return {{}, HttpError::cannot_start};
    }
    transfer->in_multi = true;
    transfer->id = state_->next_id++;
    transfer->first_poll = state_->polls + 1;
    const HttpHandle handle{transfer->id};
    state_->transfers.emplace(handle.id, std::move(transfer));
    return {handle, HttpError::none};
}

void HttpClient::cancel(HttpHandle handle) {
    const auto found = state_->transfers.find(handle.id);
    if (found == state_->transfers.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    state_->transfers.erase(found);
    state_->release(std::move(transfer));
}

bool HttpClient::is_active(HttpHandle handle) const { return state_->transfers.contains(handle.id); }

std::size_t HttpClient::active_count() const { return state_->transfers.size(); }

void HttpClient::poll() {
    if (state_->polling) return;
    if (state_->transfers.empty()) {
        if (!state_->parked.empty()) state_->perform();  // only cancelled ones: let them finish leaving
        return;
    }
    if (!state_->begin_poll()) return;
    const State::PollEnd poll_end{*state_};
    state_->perform();
    state_->deliver_finished();
}

}  // namespace engine
