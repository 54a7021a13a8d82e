/*
 * Accepts TCP connections, reads HTTP requests from them, checks those against limits and routes,
 * and passes the accepted ones to a handler. The first loop accepts and counts a connection, then
 * starts it on its own loop. There it cycles through waiting, header, body, handling and writing,
 * and a refusal jumps straight to writing. Connection state belongs to its loop's thread; the
 * counts and the connection table are shared under one mutex. The order of use is bind, run, stop,
 * and run must have returned before the server is destroyed.
 */
#include "server/http_server.h"

// Contents: requests · the connection (waiting, reading, answering, time-outs) · accepting ·
// running and stopping

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace skyrend::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

std::string_view http_refusal_name(HttpRefusal kind) {
    switch (kind) {
        case HttpRefusal::connections: return "connections";
        case HttpRefusal::connections_per_address: return "connections_per_address";
        case HttpRefusal::header_too_large: return "header_too_large";
        case HttpRefusal::too_many_header_fields: return "too_many_header_fields";
        case HttpRefusal::body_too_large: return "body_too_large";
        case HttpRefusal::compressed_body: return "compressed_body";
        case HttpRefusal::request_timeout: return "request_timeout";
        case HttpRefusal::bad_request: return "bad_request";
        case HttpRefusal::not_found: return "not_found";
        case HttpRefusal::method_not_allowed: return "method_not_allowed";
    }
    // Reached only by a value that matches no enumerator; the switch has no default, so a compiler
    // can warn when a new kind lacks a name.
    return "unknown";
}

// ---------------------------------------------------------------------------------------------
// requests
// ---------------------------------------------------------------------------------------------

namespace {

// The casts to unsigned char matter: std::tolower is undefined for negative values, which a plain
// char above 127 can be.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The value 0 to 15, or -1 for a character that is no hex digit; callers test for -1 before using
// the value. For example 'b' gives 'b' - 'a' + 10 = 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes a query component: '+' becomes a space, and "%2F" becomes 2 * 16 + 15 = 47, the
// character '/'. A '%' without two hex digits after it is kept as it stands, so "5%" and "%zz"
// come out unchanged rather than failing.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// The view points into this request's own headers, so it lasts only as long as they are neither
// changed nor destroyed.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_letters(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

// Walks the pairs from the left and stops at the first match. For "a=1&b&a=2", "a" gives "1", "b"
// gives an empty string (present without a value) and "c" gives nothing.
std::optional<std::string> HttpRequest::query_param(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // The rest moves on before the name is compared, so the continue below cannot loop on the
        // same pair.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // Names are decoded before comparing, so a name sent with escapes still matches. Without
        // '=' eq is npos, and substr takes the whole pair as the name.
        if (percent_decoded(pair.substr(0, eq)) != name) continue;
        return eq == std::string_view::npos ? std::string() : percent_decoded(pair.substr(eq + 1));
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// the connection
// ---------------------------------------------------------------------------------------------

namespace {

class Connection;

}  // namespace

// One event loop per I/O thread, each serving its own share of the connections: a connection
// lives on one thread from accept to close, so its handlers need no strand and the threads
// never contend for one loop's lock. The first loop also accepts and hands each new
// connection to the next loop in turn.
struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    // Members are initialised in the order they are declared, whatever this list says: loops must
    // stay declared before io, and io before the acceptor and timers built on it. A thread count
    // below 1 becomes 1, so loops.front() exists.
    Impl(HttpLimits l, int threads, std::map<std::string, std::vector<std::string>> r, HttpHooks h)
        : limits(l), io_threads(std::max(1, threads)), routes(std::move(r)), hooks(std::move(h)),
          loops(_make_loops(io_threads)), io(*loops.front()), acceptor(io), retry_accept(io), grace(io) {
        for (auto& loop : loops) keep_running.emplace_back(net::make_work_guard(*loop));
    }

    static std::vector<std::unique_ptr<net::io_context>> _make_loops(int count) {
        std::vector<std::unique_ptr<net::io_context>> made;
        for (int i = 0; i < count; ++i) made.push_back(std::make_unique<net::io_context>(1));  // one thread each
        return made;
    }

    void do_accept();
    void admit(tcp::socket socket);
    void forget(Connection* connection, const std::string& address);
    void begin_stop();
    void close_all();

    HttpLimits limits;
    int io_threads;
    std::map<std::string, std::vector<std::string>> routes;
    HttpHooks hooks;
    std::vector<std::unique_ptr<net::io_context>> loops;
    net::io_context& io;  ///< the first loop: accepting, stopping
    tcp::acceptor acceptor;
    net::steady_timer retry_accept;
    net::steady_timer grace;
    /// Keeps every loop running while it has no connection, until the stop.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
    std::size_t next_loop = 0;  ///< where the next accepted connection goes (the first loop's thread only)
    // Set at once by stop(), from whatever thread calls it, and read by all the loops;
    // stop_started separately makes the work of begin_stop happen once, however often stop() is
    // called.
    std::atomic<bool> stopping{false};
    std::atomic<bool> stop_started{false};
    // Changed only under the mutex, in step with per_address; atomic so that it can also be read
    // without the lock.
    std::atomic<std::size_t> open{0};
    int port = 0;
    std::mutex mutex;
    // Connections counted per peer address. An entry is erased when its count falls to zero, so
    // the map does not grow with each address ever seen.
    std::unordered_map<std::string, std::size_t> per_address;
    // Weak, so that the table does not keep a finished connection alive; the stop uses it to reach
    // those still open.
    std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;
};

namespace {

// What the connection is doing now, which decides what a time-out or a stop does to it. Nothing
// leaves closed: handlers that complete afterwards see it and return.
enum class Phase { idle, reading, handling, writing, closed };

// Lives as long as something holds a shared pointer to it: a pending read, write, timer or posted
// handler, or the responder while a request is being handled. When the last of these goes, the
// destructor gives back its place in the counts.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The timer takes its executor from socket_ and the buffer its size from server_, so both rely
    // on the members' declaration order. With the default 8 KiB header limit the buffer may grow
    // to 16384 + 4096 = 20480 bytes.
    Connection(tcp::socket socket, std::shared_ptr<HttpServer::Impl> server, std::string address)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(std::move(server)),
          address_(std::move(address)),
          // Room for the largest header allowed and a little of what follows; never more.
          buffer_(std::max<std::size_t>(server_->limits.max_header_bytes, 16 * 1024) + 4096) {}

    ~Connection() { server_->forget(this, address_); }

    void start() {
        // admit() runs on the first loop's thread, while the socket may belong to another loop;
        // dispatch moves the start to the thread that owns the connection.
        net::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->_wait_for_request(); });
    }

    /// At stop: an idle connection or one still sending its request closes now; one being answered
    /// finishes that answer first (and is then closed, since the server is stopping).
    void stop_soon() {
        net::post(socket_.get_executor(), [self = shared_from_this()] {
            if (self->phase_ == Phase::idle || self->phase_ == Phase::reading) self->_close();
        });
    }
    void close_now() {
        net::post(socket_.get_executor(), [self = shared_from_this()] { self->_close(); });
    }

private:
    const HttpLimits& _limits() const { return server_->limits; }

    // Time-outs: one timer per connection; a deadline belongs to one phase (the generation tells
    // a stale expiry from the current one). Reading is cancelled so that 408 can still be sent;
    // waiting and writing are simply closed.
    void _arm(Clock::time_point deadline) {
        // Setting a new expiry cancels the earlier wait, but a wait that has already expired may
        // have its handler queued with no error. The generation captured here no longer matches by
        // then, so that handler does nothing.
        const std::uint64_t generation = ++timer_generation_;
        timed_out_ = false;
        timer_.expires_at(deadline);
        timer_.async_wait([self = shared_from_this(), generation](const ErrorCode& ec) {
            if (ec || generation != self->timer_generation_ || self->phase_ == Phase::closed) return;
            self->timed_out_ = true;
            ErrorCode ignored;
            if (self->phase_ == Phase::reading) {
                // The cancelled read completes with operation_aborted; its handler looks at
                // timed_out_ before the error code, and so answers 408 instead of closing.
                self->socket_.cancel(ignored);
            } else if (self->phase_ != Phase::handling) {
                self->_close();
            }
        });
    }
    void _disarm() {
        // Raising the generation also silences an expiry that is already queued, which cancel()
        // can no longer reach.
        ++timer_generation_;
        timer_.cancel();
    }

    // The start of each request's cycle. It waits for the first bytes separately from the header
    // read, so that idle time is not charged to the request's own deadlines.
    void _wait_for_request() {
        if (server_->stopping) return _close();
        if (buffer_.size() > 0) return _read_header();  // the next pipelined request is here already
        phase_ = Phase::idle;
        // A new connection gets the header deadline to send its first bytes, a kept-alive one the
        // idle timeout: 10 and 15 seconds by default.
        _arm(Clock::now() + (first_request_ ? _limits().header_deadline : _limits().idle_timeout));
        socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](const ErrorCode& ec, std::size_t n) {
            if (ec || n == 0) return self->_close();  // closed, idle too long, or the server stops
            self->buffer_.commit(n);
            self->_read_header();
        });
    }

    void _read_header() {
        first_request_ = false;
        phase_ = Phase::reading;
        started_ = Clock::now();
        request_ = HttpRequest{};
        request_.peer_address = address_;
        request_.started = started_;
        // A Beast parser handles a single message, so each request gets a new one; buffer_ stays,
        // since it may already hold bytes of this request or the next.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(_limits().max_header_bytes));
        parser_->body_limit(static_cast<std::uint64_t>(_limits().max_body_bytes));
        _arm(started_ + _limits().header_deadline);
        http::async_read_header(socket_, buffer_, *parser_, [self = shared_from_this()](const ErrorCode& ec, std::size_t) {
            self->_on_header(ec);
        });
    }

    // Sorts out a header read: time-out, limit and parse errors first, then the field count,
    // route, method and codings, all before a body is asked for. The last argument of _refuse
    // tells whether the connection must close.
    void _on_header(const ErrorCode& ec) {
        if (phase_ == Phase::closed) return;
        // Must come before the test for operation_aborted below, because a read cancelled by the
        // deadline carries that same error.
        if (timed_out_) return _refuse(408, HttpRefusal::request_timeout, "request: not received in time", true);
        if (ec == http::error::header_limit) {
            return _refuse(431, HttpRefusal::header_too_large, "headers: larger than the limit", true);
        }
        // A Content-Length past the limit is detected as soon as the header is parsed: with the
        // default limit of 65536, a declared 70000 ends here. The header is taken first so that
        // the answered hook gets the method and path.
        if (ec == http::error::body_limit) {
            _take_header();
            return _refuse(413, HttpRefusal::body_too_large, _body_limit_text(), true);
        }
        if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset) {
            return _close();
        }
        if (ec) return _refuse(400, HttpRefusal::bad_request, "request: not a well-formed HTTP request", true);
        _take_header();

        const auto& header = parser_->get();
        const std::size_t fields = static_cast<std::size_t>(std::distance(header.begin(), header.end()));
        if (fields > _limits().max_header_fields) {
            return _refuse(431, HttpRefusal::too_many_header_fields, "headers: too many header fields", true);
        }
        // True when the header announces no body, including a Content-Length of 0. Otherwise the
        // refusals below close the connection, since the unread body bytes would be parsed as the
        // next request.
        const bool no_body = parser_->is_done();
        const auto route = server_->routes.find(request_.path);
        if (route == server_->routes.end()) {
            return _refuse(404, HttpRefusal::not_found, "no such endpoint", !no_body);
        }
        if (std::find(route->second.begin(), route->second.end(), request_.method) == route->second.end()) {
            // For a route with GET and OPTIONS this builds "GET, OPTIONS".
            std::string allow;
            for (const std::string& m : route->second) allow += (allow.empty() ? "" : ", ") + m;
            return _refuse(405, HttpRefusal::method_not_allowed, "method: " + request_.method + " is not allowed here",
                           !no_body, {{"Allow", allow}});
        }
        // Nothing is ever inflated: a compressed body (or any coding but chunked) is refused unread.
        if (const auto coding = request_.header("content-encoding"); coding && lower(trimmed(*coding)) != "identity") {
            return _refuse(415, HttpRefusal::compressed_body, "body: compressed bodies are not accepted", !no_body);
        }
        // A list such as "gzip, chunked" is refused too, because the whole value is compared.
        if (const auto transfer = request_.header("transfer-encoding"); transfer && lower(trimmed(*transfer)) != "chunked") {
            return _refuse(415, HttpRefusal::compressed_body, "body: only the chunked transfer coding is accepted", true);
        }
        if (no_body) return _dispatch();

        const auto expect = request_.header("expect");
        // Such a client holds its body back until told to go on, so the interim answer is sent
        // only once the header has passed all the checks above. The text is static because the
        // buffer must outlive the asynchronous write.
        if (expect && lower(trimmed(*expect)) == "100-continue") {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(socket_, net::buffer(CONTINUE), [self = shared_from_this()](const ErrorCode& e, std::size_t) {
                if (e) return self->_close();
                self->_read_body();
            });
            return;
        }
        _read_body();
    }

    void _read_body() {
        // Counted from the request's first byte, not from the end of its header: with the default
        // 20 seconds, a header that took 9 leaves 11 for the body.
        _arm(started_ + _limits().request_deadline);
        http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](const ErrorCode& ec, std::size_t) {
            if (self->phase_ == Phase::closed) return;
            if (self->timed_out_) {
                return self->_refuse(408, HttpRefusal::request_timeout, "request: not received in time", true);
            }
            // A chunked body declares no total length, so its excess shows only here, while it is
            // being read.
            if (ec == http::error::body_limit) {
                return self->_refuse(413, HttpRefusal::body_too_large, self->_body_limit_text(), true);
            }
            if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
                ec == net::error::operation_aborted) {
                return self->_close();
            }
            if (ec) return self->_refuse(400, HttpRefusal::bad_request, "body: not well-formed", true);
            self->request_.body = std::move(self->parser_->get().body());
            self->_dispatch();
        });
    }

    std::string _body_limit_text() const {
        return "body: larger than " + std::to_string(_limits().max_body_bytes) + " bytes";
    }

    // Copies the parsed header into request_. The target is split at the first '?': "/a?b=1?c"
    // gives path "/a" and query "b=1?c". The path is not percent-decoded, so routes are matched
    // against it as sent.
    void _take_header() {
        const auto& header = parser_->get();
        request_.method = std::string(header.method_string());
        const std::string_view target(header.target().data(), header.target().size());
        const std::size_t q = target.find('?');
        request_.path = std::string(target.substr(0, q));
        request_.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
        for (const auto& field : header) {
            const auto name = field.name_string();
            request_.headers.emplace_back(lower(std::string_view(name.data(), name.size())), std::string(field.value()));
        }
        keep_alive_ = header.keep_alive();
    }

    // Hands the request to the handler with no deadline running. The handler may keep using
    // request_ until it answers: the responder keeps the connection alive, and the next request is
    // not read before the answer is written.
    void _dispatch() {
        _disarm();
        phase_ = Phase::handling;
        // The pending answer keeps the I/O threads running, so a stop still writes it.
        struct Pending {
            // Shared by all copies of the responder, since std::function can be copied; the first
            // call wins and later ones are ignored.
            std::atomic<bool> answered{false};
            std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
        };
        auto pending = std::make_shared<Pending>();
        pending->work.emplace(net::make_work_guard(static_cast<net::io_context&>(socket_.get_executor().context())));
        auto& answered = pending->answered;
        HttpResponder respond = [self = shared_from_this(), pending](HttpResponse response) {
            if (pending->answered.exchange(true)) return;
            // The responder may be called on another thread, so the write is posted to the
            // connection's loop. Posting comes before the work guard is released, or a stopping
            // loop could run out of work and end with the answer unsent.
            net::post(self->socket_.get_executor(), [self, response = std::move(response)]() mutable {
                self->_write(std::move(response), self->keep_alive_);
            });
            pending->work.reset();
        };
        try {
            server_->hooks.handle(request_, std::move(respond));
        } catch (const std::exception&) {
            // Still on the connection's own thread, so it writes directly. If the handler answered
            // before it threw, that answer stands. The local pending pointer keeps this flag valid
            // although respond has been moved away.
            if (!answered.exchange(true)) _write(server_->hooks.error_response(500, "internal error"), false);
        }
    }

    // Answers without the handler: counts the refusal, then sends the error through the ordinary
    // write path. With close set the connection ends after the answer, even if the client asked to
    // keep it.
    void _refuse(int status, HttpRefusal kind, const std::string& error, bool close,
                 std::vector<std::pair<std::string, std::string>> extra = {}) {
        _disarm();
        if (server_->hooks.refused) server_->hooks.refused(kind);
        HttpResponse response = server_->hooks.error_response(status, error);
        for (auto& h : extra) response.headers.push_back(std::move(h));
        _write(std::move(response), !close && keep_alive_);
    }

    void _write(HttpResponse response, bool keep_alive) {
        // A handler may answer after the stop's grace period has closed the connection; there is
        // no socket left to write to, so the answer is dropped.
        if (phase_ == Phase::closed) return;
        phase_ = Phase::writing;
        keep_after_write_ = keep_alive && !server_->stopping;
        answer_.emplace(static_cast<http::status>(response.status), 11);
        answer_->set(http::field::content_type, response.content_type);
        // set() replaces a field of the same name, so an extra header named Content-Type overrides
        // the value above, and of two with one name the last is sent.
        for (const auto& [name, value] : response.headers) answer_->set(name, value);
        answer_->body() = std::move(response.body);
        answer_->keep_alive(keep_after_write_);
        // Derives the Content-Length from the body, so it has to follow the assignment of the
        // body.
        answer_->prepare_payload();
        status_ = response.status;
        _arm(Clock::now() + _limits().write_timeout);
        // The message is a member because async_write only refers to it until it completes. The
        // hook runs before the next wait, while request_ and started_ still describe this request;
        // a failed write is reported as status 0.
        http::async_write(socket_, *answer_, [self = shared_from_this()](const ErrorCode& ec, std::size_t) {
            self->_disarm();
            if (self->server_->hooks.answered) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - self->started_).count();
                self->server_->hooks.answered(self->request_, ec ? 0 : self->status_, ms);
            }
            self->answer_.reset();
            if (ec || !self->keep_after_write_) return self->_close();
            self->_wait_for_request();
        });
    }

    void _close() {
        if (phase_ == Phase::closed) return;
        // Set before the socket is closed, so that the operations this aborts find the connection
        // closed. The connection still counts as open until their handlers are gone and the
        // destructor runs.
        phase_ = Phase::closed;
        _disarm();
        ErrorCode ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    std::shared_ptr<HttpServer::Impl> server_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> answer_;
    HttpRequest request_;
    Phase phase_ = Phase::idle;
    Clock::time_point started_{};
    std::uint64_t timer_generation_ = 0;
    bool timed_out_ = false;
    bool first_request_ = true;
    bool keep_alive_ = true;
    bool keep_after_write_ = true;
    int status_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// accepting
// ---------------------------------------------------------------------------------------------

void HttpServer::Impl::do_accept() {
    // The loop is chosen before the accept because the new socket is created on it. With three
    // loops, successive accepts use 0, 1, 2 and then 0 again.
    net::io_context& loop = *loops[next_loop++ % loops.size()];
    acceptor.async_accept(loop, [self = shared_from_this()](const ErrorCode& ec, tcp::socket socket) {
        if (self->stopping || !self->acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors or a passing network error: try again shortly rather than spin.
            self->retry_accept.expires_after(std::chrono::milliseconds(50));
            self->retry_accept.async_wait([self](const ErrorCode& e) {
                if (!e) self->do_accept();
            });
            return;
        }
        self->admit(std::move(socket));
        self->do_accept();
    });
}

// Takes a place in the counts under the lock, or refuses. A place taken here is given back by
// forget(), called from the connection's destructor.
void HttpServer::Impl::admit(tcp::socket socket) {
    ErrorCode ec;
    const auto peer = socket.remote_endpoint(ec);
    // The peer can be gone by now and its address unknown; returning destroys the socket, which
    // closes it.
    if (ec) return;
    // An IPv4 client on an IPv6 socket appears as a mapped address; it is turned back into plain
    // IPv4 form so that one client is counted under one key.
    std::string address = peer.address().is_v6() && peer.address().to_v6().is_v4_mapped()
                              ? net::ip::make_address_v4(net::ip::v4_mapped, peer.address().to_v6()).to_string()
                              : peer.address().to_string();
    std::optional<HttpRefusal> refusal;
    {
        std::lock_guard lock(mutex);
        if (open.load() >= limits.max_connections) {
            // Testing and counting share one lock, because connections ending on other loops
            // change the same numbers.
            refusal = HttpRefusal::connections;
        } else if (per_address[address] >= limits.max_connections_per_address) {
            refusal = HttpRefusal::connections_per_address;
        } else {
            ++per_address[address];
            ++open;
        }
    }
    if (refusal) {
        if (hooks.refused) hooks.refused(*refusal);
        // Past a connection cap the connection is closed at once, with nothing read or written.
        {
            std::lock_guard lock(mutex);
            const auto it = per_address.find(address);
            // The lookup above creates an entry of zero for a new address. It can be refused at
            // zero only when the per-address limit is 0, and then the empty entry is removed here.
            if (it != per_address.end() && it->second == 0) per_address.erase(it);
        }
        socket.close(ec);
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto connection = std::make_shared<Connection>(std::move(socket), shared_from_this(), std::move(address));
    {
        std::lock_guard lock(mutex);
        connections[connection.get()] = connection;
    }
    connection->start();
}

// Runs on whichever thread drops the connection's last reference, hence the lock, and the post to
// the first loop, whose thread owns the grace timer. Cancelling that timer lets a stop finish as
// soon as the last connection has gone.
void HttpServer::Impl::forget(Connection* connection, const std::string& address) {
    bool last = false;
    {
        std::lock_guard lock(mutex);
        connections.erase(connection);
        const auto it = per_address.find(address);
        if (it != per_address.end() && --it->second == 0) per_address.erase(it);
        last = --open == 0;
    }
    if (last && stopping) {
        net::post(io, [self = shared_from_this()] { self->grace.cancel(); });
    }
}

// ---------------------------------------------------------------------------------------------
// running and stopping
// ---------------------------------------------------------------------------------------------

void HttpServer::Impl::begin_stop() {
    if (stop_started.exchange(true)) return;
    keep_running.clear();  // each loop ends once its connections have
    stopping = true;
    ErrorCode ignored;
    acceptor.close(ignored);
    retry_accept.cancel();
    // Strong pointers are collected under the lock and used and released after it: dropping the
    // last one runs forget(), which takes the same mutex and would deadlock.
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex);
        for (auto& [raw, weak] : connections) {
            if (auto c = weak.lock()) all.push_back(std::move(c));
        }
    }
    for (auto& c : all) c->stop_soon();
    // With connections still open, the grace wait also keeps the first loop running. A cancel
    // posted by forget() in the meantime is queued behind this function, so it cannot come before
    // the wait it is meant to end.
    if (open.load() == 0) return;
    grace.expires_after(limits.stop_grace);
    // The error code is ignored: after a cancel the table normally has nothing left to close, and
    // after an expiry the remaining connections are closed in whatever phase they are.
    grace.async_wait([self = shared_from_this()](const ErrorCode&) { self->close_all(); });
}

void HttpServer::Impl::close_all() {
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex);
        for (auto& [raw, weak] : connections) {
            if (auto c = weak.lock()) all.push_back(std::move(c));
        }
    }
    for (auto& c : all) c->close_now();
}

HttpServer::HttpServer(HttpLimits limits, int io_threads, std::map<std::string, std::vector<std::string>> routes,
                       HttpHooks hooks)
    : impl_(std::make_shared<Impl>(limits, io_threads, std::move(routes), std::move(hooks))) {}

HttpServer::~HttpServer() {
    // Whatever is still queued runs to its end here, so no handler keeps the server alive.
    stop();
    impl_->keep_running.clear();
    for (auto& loop : impl_->loops) {
        // A loop that has run out of work stays stopped until restarted, and restart() must not be
        // called while another thread is running that loop. The run is bounded by the grace period
        // plus one second, 4 seconds by default.
        loop->restart();
        loop->run_for(impl_->limits.stop_grace + std::chrono::seconds(1));
    }
    // A connection closed by a later loop posts to an earlier one (the last one out cancels the
    // grace timer on the first): run them again until none has anything left, or that handler,
    // holding the server, would stay queued in a loop the server owns and never be freed.
    for (bool ran = true; ran;) {
        ran = false;
        for (auto& loop : impl_->loops) {
            loop->restart();
            if (loop->poll() > 0) ran = true;
        }
    }
}

// Takes an IP address, not a host name. Each step runs only if the one before succeeded, and a
// failure closes the acceptor so that bind can be tried again.
bool HttpServer::bind(const std::string& host, int port, std::string& error) {
    ErrorCode ec;
    const auto address = net::ip::make_address(host, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto& acceptor = impl_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // Has to precede the bind; it lets a restarted server take the port while old connections are
    // still lingering in the system.
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        ErrorCode ignored;
        acceptor.close(ignored);
        return false;
    }
    // Read back from the socket, since for port 0 the system has picked the number.
    impl_->port = acceptor.local_endpoint(ec).port();
    return true;
}

int HttpServer::port() const { return impl_->port; }

// The calling thread serves the first loop and one helper serves each of the others, so four loops
// mean three helpers. It returns once all loops have run out of work, which the work guards
// prevent until the stop.
void HttpServer::run() {
    if (impl_->stopping) return;
    if (impl_->acceptor.is_open()) impl_->do_accept();
    // A handler that throws costs its connection, never the thread or the server.
    const auto serve = [this](net::io_context& loop) {
        while (true) {
            try {
                // After an exception leaves run(), the loop may be run again without a restart,
                // and its queued handlers are still there.
                loop.run();
                return;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "skyrend-server: a connection failed: %s\n", error.what());
            }
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < impl_->loops.size(); ++i) helpers.emplace_back(serve, std::ref(*impl_->loops[i]));
    serve(*impl_->loops.front());
    for (auto& t : helpers) t.join();
}

void HttpServer::stop() {
    // The posted handler holds its own reference to the shared state. The flag is set right away,
    // so a run() called later returns at once; the rest waits until the first loop runs, in run()
    // or in the destructor.
    auto impl = impl_;
    impl->stopping = true;
    net::post(impl->io, [impl] { impl->begin_stop(); });
}

std::size_t HttpServer::open_connections() const { return impl_->open.load(); }

}  // namespace skyrend::server
