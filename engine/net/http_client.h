#pragma once
// HTTP client: asynchronous GET and POST over libcurl's multi interface, driven
// by one poll() a frame on the main thread. Nothing blocks, cancelling and
// destroying included: a name look-up still running is left to end on its own
// (with an older libcurl, a reaper thread waits for it). Completions are handed
// to their callbacks inside poll(), on the main thread, never inside start(),
// and at the earliest in the second poll() after start().
//
//   engine::HttpClient client;
//   auto started = client.start({.method = engine::HttpMethod::post,
//                                .url = "https://scores.example/submit-score.php",
//                                .headers = {"Content-Type: application/json"},
//                                .body = R"({"score": 120})",
//                                .timeout_seconds = 10.0},
//                               [](const engine::HttpResult& result) { /* main thread */ });
//   if (!started.ok()) { /* bad address or header: nothing was sent */ }
//   every frame: client.poll();
//
// A browser build swaps this file's implementation, not its interface.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class HttpMethod { get, post };

/// One request, checked once when it starts. Only http:// and https:// addresses are accepted.
struct HttpRequestParams {
    HttpMethod method = HttpMethod::get;
    std::string url{};                              ///< absolute http:// or https:// address
    std::vector<std::string> headers{};             ///< extra "Name: value" lines, sent as given
    std::string body{};                             ///< sent with POST only; must be empty for GET
    double timeout_seconds = 10.0;                  ///< whole request, seconds; 0 or less: no limit
    std::size_t max_body_bytes = 8 * 1024 * 1024;   ///< a longer answer fails as HttpResultKind::failure
};

/// How a transfer ended. Any HTTP answer, whatever its status, is a success of the transfer.
enum class HttpResultKind { success, cannot_connect, timeout, failure };

/// The outcome handed to a completion callback; valid during the callback only.
struct HttpResult {
    HttpResultKind kind = HttpResultKind::failure;
    int status = 0;     ///< HTTP status code; 0 unless kind is success
    std::string body;   ///< answer bytes as received; empty unless kind is success
};

/// Why a request did not start. `busy` is reported by owners that allow one transfer at a time.
enum class HttpError { none, invalid_url, invalid_header, body_with_get, busy, cannot_start };

/// Names one transfer of one client. Ids are never reused, so a stale handle is simply unknown.
struct HttpHandle {
    std::uint64_t id = 0;   ///< 0: no transfer
    explicit operator bool() const { return id != 0; }
    bool operator==(const HttpHandle&) const = default;
};

/// What start() gives back: a handle, or the reason nothing was sent.
struct [[nodiscard]] HttpStart {
    HttpHandle handle;
    HttpError error = HttpError::none;
    bool ok() const { return error == HttpError::none; }
};

/// Checks an address and header lines the way start() does; HttpError::none when they would be sent.
[[nodiscard]] HttpError validate_http_request(const HttpRequestParams& params);

/// Returns a short fixed text for an error, for logs ("invalid address" …).
const char* http_error_text(HttpError error);

/// Gets the HTTP library ready on a thread of its own and returns at once, so that no screen
/// stalls on loading it; the first request waits for it only if it is not done yet. Call it at
/// start-up when the game will go online; once is enough, and without it the first request loads
/// the library itself. Nothing to load in the browser.
void preload_http_library();

/// Owns every transfer in flight. Main thread only; not copyable. Destroying it drops its transfers
/// without calling their callbacks; it must not be destroyed from inside one of them.
class HttpClient {
public:
    /// Called once per finished transfer, from poll(), on the main thread. May start or cancel transfers.
    using Callback = std::function<void(const HttpResult&)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Starts a transfer. Its callback runs in poll(), never inside start() and never in the first
    /// poll() after it, so with one poll() a frame a request completes in a later frame than its own.
    HttpStart start(HttpRequestParams params, Callback on_done);

    /// Drops a transfer: its callback will not run. Unknown or finished handles are ignored.
    void cancel(HttpHandle handle);

    /// True from start() until the callback has run or the transfer was cancelled.
    [[nodiscard]] bool is_active(HttpHandle handle) const;

    /// Number of transfers that have neither completed nor been cancelled.
    [[nodiscard]] std::size_t active_count() const;

    /// Advances every transfer without blocking and runs the callbacks of those that finished.
    /// Call once a frame. A poll() from inside a callback does nothing.
    void poll();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
