#pragma once
// The service's HTTP/1.1 layer: Boost.Beast over Asio, event-driven. A few I/O threads serve
// every connection; a connection that is idle, slow to send its request or slow to read its
// answer holds no thread, only its socket and a small buffer. Every limit below is a setting;
// what is past one is refused at once (an answer when one can still be given, else the
// connection is closed) and counted, before any handler sees a byte of the body.
//
//   HttpServer http(limits, io_threads, {{"/leaderboard.php", {"GET", "OPTIONS"}}}, hooks);
//   if (!http.bind("127.0.0.1", 8080, error)) fail(error);
//   http.run();     // until stop(): answers what is in flight, then closes every connection
//
// Requests on one connection (keep-alive, pipelined or not) are answered one at a time, in the
// order they arrived. A handler answers through its HttpResponder, from any thread, exactly once.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skyrend::server {

struct HttpLimits {
    std::size_t max_connections = 10'000;            ///< open connections in all
    std::size_t max_connections_per_address = 256;   ///< open connections from one peer address
    std::size_t max_header_fields = 64;              ///< header lines of one request (431 past it)
    std::size_t max_header_bytes = 8 * 1024;         ///< request line and headers together (431 past it)
    std::size_t max_body_bytes = 64 * 1024;          ///< body bytes as they arrive, any framing (413 past it)
    std::chrono::milliseconds header_deadline{10'000};   ///< from a request's first byte to its last header (408)
    std::chrono::milliseconds request_deadline{20'000};  ///< from a request's first byte to its last body byte (408)
    std::chrono::milliseconds idle_timeout{15'000};      ///< a kept-alive connection waiting for its next request
    std::chrono::milliseconds write_timeout{10'000};     ///< a client that does not read its answer
    std::chrono::milliseconds stop_grace{3'000};         ///< at stop, time left to requests in flight
};

/// Why a connection or a request was refused by the layer itself (for counting).
enum class HttpRefusal {
    connections,              ///< over max_connections (closed at once)
    connections_per_address,  ///< over max_connections_per_address (closed at once)
    header_too_large,         ///< 431
    too_many_header_fields,   ///< 431
    body_too_large,           ///< 413
    compressed_body,          ///< 415
    request_timeout,          ///< 408
    bad_request,              ///< 400: not HTTP
    not_found,                ///< 404
    method_not_allowed,       ///< 405
};
inline constexpr std::size_t HTTP_REFUSAL_KINDS = 10;
std::string_view http_refusal_name(HttpRefusal kind);

struct HttpRequest {
    std::string method;
    std::string path;   ///< the target before any '?'
    std::string query;  ///< after the '?', as sent
    std::vector<std::pair<std::string, std::string>> headers;  ///< names in lower case
    std::string body;
    std::string peer_address;  ///< the connection's peer (never a header's claim)
    std::chrono::steady_clock::time_point started{};  ///< the request's first byte

    /// The first header of that name (case-insensitive), or nothing.
    std::optional<std::string_view> header(std::string_view name) const;
    /// The first query parameter of that name, percent-decoded, or nothing.
    std::optional<std::string> query_param(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string content_type = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// Hands a handler's answer back to its connection; callable once, from any thread.
using HttpResponder = std::function<void(HttpResponse)>;

struct HttpHooks {
    /// Answers one request; called on an I/O thread, so anything that may wait (the database)
    /// goes elsewhere and answers later through the responder.
    std::function<void(HttpRequest&, HttpResponder)> handle;
    /// The body (and headers) of an answer the layer gives by itself: 400, 404, 405, 408, 413,
    /// 415, 431, 503.
    std::function<HttpResponse(int status, std::string_view error)> error_response;
    /// Told of every answer written (or given up on), for the access log and the metrics.
    std::function<void(const HttpRequest&, int status, double duration_ms)> answered;
    /// Told of every refusal the layer makes by itself.
    std::function<void(HttpRefusal)> refused;
};

class HttpServer {
public:
    /// `routes`: each path with the methods it answers; anything else is 404, or 405 with Allow.
    HttpServer(HttpLimits limits, int io_threads, std::map<std::string, std::vector<std::string>> routes,
               HttpHooks hooks);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Listens on host:port (0: any free port); false with `error` set when it cannot.
    bool bind(const std::string& host, int port, std::string& error);
    int port() const;
    /// Serves on `io_threads` threads (this one among them) until stop() has finished.
    void run();
    /// Stops accepting; idle connections close now, requests in flight get `stop_grace` to be
    /// answered, then every connection is closed. Safe from any thread, before or during run().
    void stop();

    std::size_t open_connections() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace skyrend::server
