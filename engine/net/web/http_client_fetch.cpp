// The browser's HTTP client: emscripten's fetch API, which runs each request as the page's own
// XMLHttpRequest. The browser answers between frames; poll() hands the answers to their callbacks
// with the same rules and results as the desktop's libcurl client: any HTTP answer is a success
// whatever its status, the whole-request limit is kept here on the game's millisecond clock (the
// browser's own time-out cannot be told apart from a refused connection), and an answer longer than
// the limit fails.
#include "engine/net/http_client.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "engine/net/http_common.h"
#include "engine/platform/platform.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Addresses, read by the browser's own parser
// ---------------------------------------------------------------------------------------------

// clang-format off
EM_JS(int, skyrend_is_http_url, (const char* text), {
    try {
        const url = new URL(UTF8ToString(text));
        return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "" ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

void preload_http_library() {}  // the browser's fetch is always there

bool is_http_url(const std::string& url) {
    if (url.empty() || http_text_has_line_break_or_nul(url)) return false;
    return skyrend_is_http_url(url.c_str()) != 0;
}

// ---------------------------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------------------------

namespace {

// Headers a page may not set: the browser refuses them with a console error and sends its own.
bool is_browser_controlled_header(std::string_view line) {
    for (const std::string_view name : {"Expect", "Content-Length", "Connection", "Host", "Accept-Encoding",
                                        "Keep-Alive", "Transfer-Encoding", "Cookie", "Origin", "Referer"})
        if (http_header_name_is(line, name)) return true;
    return false;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

namespace {

struct Transfer {
    std::uint64_t id = 0;
    std::vector<std::uint64_t>* finished = nullptr;  // the client's list of answered transfers
    emscripten_fetch_t* fetch = nullptr;  // closed (and freed) by the transfer
    std::vector<std::string> header_texts;
    std::vector<const char*> header_pointers;  // name, value, …, null: what the fetch API reads
    std::string body;
    std::size_t max_body_bytes = 0;
    std::uint64_t deadline_msec = 0;  // 0: no limit
    std::uint64_t first_poll = 0;     // the first poll() after start(); completions wait for a later one
    bool answered = false;
    bool closing = false;
    HttpResult result;
    HttpClient::Callback on_done;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { close(); }

    void close() {
        if (fetch == nullptr) return;
        closing = true;  // closing one in flight calls its error handler at once: ignored
        emscripten_fetch_close(fetch);
        fetch = nullptr;
    }
};

void record_answer(Transfer& transfer, const emscripten_fetch_t& fetch) {
    if (fetch.status == 0) {
        // No answer at all: refused, unreachable, or refused by the browser's cross-origin rules.
        transfer.result = {HttpResultKind::cannot_connect, 0, {}};
    } else if (fetch.numBytes > transfer.max_body_bytes) {
        transfer.result = {HttpResultKind::failure, 0, {}};
    } else {
        transfer.result = {HttpResultKind::success, static_cast<int>(fetch.status),
                           std::string(fetch.data != nullptr ? fetch.data : "", static_cast<std::size_t>(fetch.numBytes))};
    }
    transfer.answered = true;
}

}  // namespace

struct HttpClient::State : TransferTable<Transfer> {
    static void on_answer(emscripten_fetch_t* fetch) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        if (transfer == nullptr || transfer->closing || transfer->answered) return;
        record_answer(*transfer, *fetch);
        transfer->finished->push_back(transfer->id);
        transfer->close();  // the answer is copied; the browser's buffers go now
    }
};

HttpClient::HttpClient() : state_(std::make_unique<State>()) {}

HttpClient::~HttpClient() { state_->transfers.clear(); }

HttpStart HttpClient::start(HttpRequestParams params, Callback on_done) {
    if (const HttpError error = validate_http_request(params); error != HttpError::none) return {{}, error};

    auto transfer = std::make_unique<Transfer>();
    transfer->finished = &state_->finished;
    transfer->max_body_bytes = params.max_body_bytes;
    transfer->on_done = std::move(on_done);
    transfer->body = std::move(params.body);
    for (const auto& line : params.headers) {
        if (is_browser_controlled_header(line)) continue;
        const auto colon = line.find(':');
        transfer->header_texts.emplace_back(trimmed(std::string_view(line).substr(0, colon)));
        transfer->header_texts.emplace_back(trimmed(std::string_view(line).substr(colon + 1)));
    }
    for (const auto& text : transfer->header_texts) transfer->header_pointers.push_back(text.c_str());
    transfer->header_pointers.push_back(nullptr);
    if (const double ms = http_timeout_ms(params.timeout_seconds); ms > 0.0)
        transfer->deadline_msec = ticks_msec() + static_cast<std::uint64_t>(ms);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, params.method == HttpMethod::post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.userData = transfer.get();
    attr.onsuccess = &State::on_answer;
    attr.onerror = &State::on_answer;
    attr.requestHeaders = transfer->header_pointers.data();
    if (params.method == HttpMethod::post) {
        attr.requestData = transfer->body.data();
        attr.requestDataSize = transfer->body.size();
    }
    transfer->fetch = emscripten_fetch(&attr, params.url.c_str());
    if (transfer->fetch == nullptr) return {{}, HttpError::cannot_start};

    transfer->id = state_->next_id++;
    transfer->first_poll = state_->polls + 1;
    const HttpHandle handle{transfer->id};
    state_->transfers.emplace(handle.id, std::move(transfer));
    return {handle, HttpError::none};
}

void HttpClient::cancel(HttpHandle handle) { state_->transfers.erase(handle.id); }

bool HttpClient::is_active(HttpHandle handle) const { return state_->transfers.contains(handle.id); }

std::size_t HttpClient::active_count() const { return state_->transfers.size(); }

void HttpClient::poll() {
    if (!state_->begin_poll()) return;
    const State::PollEnd poll_end{*state_};

    const std::uint64_t now = ticks_msec();
    for (auto& [id, transfer] : state_->transfers) {
        if (transfer->answered || transfer->deadline_msec == 0 || now < transfer->deadline_msec) continue;
        transfer->close();
        transfer->result = {HttpResultKind::timeout, 0, {}};
        transfer->answered = true;
        state_->finished.push_back(id);
    }

    state_->deliver_finished();
}

}  // namespace engine
