// The service's figures side by side with nginx serving a static JSON file, all on loopback in
// one run: fetches and submissions at 64 and 256 keep-alive connections, a normal client among
// 1,000 slow ones, four servers on one PostgreSQL against one, a database restart during a load
// (nothing answered ok lost) and a hung database (how soon 503 comes). Prints one table.
//
//   skyrend-server-figures [--seconds 5] [--threads 4] [--skip-postgres | --postgres-only]
//   skyrend-server-figures --sqlite-submissions-only   // just the SQLite submission rows
//
// The load comes from a small epoll client of our own (a few threads, each with many
// keep-alive connections and one request in flight on each), so the client is not what limits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "bench/server/load_support.h"

namespace skyrend::server::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Puts the score service under several kinds of load and prints the results against their targets.
// main starts servers on a database, gives run_load a request maker from fetches or submissions,
// and turns each result into table rows. run_load splits its connections over threads, runs an
// epoll loop in each, and merges counts, latencies and accepted ids once they have joined.
// missing_ids later looks those ids up in the database, so a load whose storage is to be checked
// must be run with keep_ids set. The exit status is 1 if a row missed its target or a needed
// server or database did not start.
struct Options {
    int seconds = 5;
    int threads = 4;
    bool postgres = true;
    bool sqlite = true;  ///< nginx, the SQLite server and the slow connections
    bool submissions_only = false;  ///< of the SQLite rows, only the two submission loads
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it. With none left it gives 0, which the
        // max(1, ...) of both callers raises to 1.
        const auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--seconds") o.seconds = std::max(1, next());
        else if (a == "--threads") o.threads = std::max(1, next());
        else if (a == "--skip-postgres") o.postgres = false;
        else if (a == "--postgres-only") o.sqlite = false;
        else if (a == "--sqlite-submissions-only") o.postgres = false, o.submissions_only = true;
        else {
            std::cerr << "usage: skyrend-server-figures [--seconds N] [--threads N] [--skip-postgres | --postgres-only"
                         " | --sqlite-submissions-only]\n";
            // Status 2 keeps a wrong command line apart from a missed target, which exits with 1.
            std::exit(2);
        }
    }
    return o;
}

// ---------------------------------------------------------------------------------------------
// the load client
// ---------------------------------------------------------------------------------------------

int connect_to(const char* from, int port, bool blocking) {
    // Returns a socket the caller must close, or -1. A non-blocking one may still be connecting
    // when it is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    // Without this, TCP may hold back a small write until earlier data is acknowledged, and that
    // wait would show up as service latency.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (from != nullptr) {
        // The port stays 0, so the kernel picks one; just the source address is fixed.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EINPROGRESS is the normal result for a non-blocking connect. The poller reports the socket
    // writable once it is connected, or an error that the next send or recv picks up.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Where an answer ends in `in`, or 0 while it is incomplete; `status` set when complete.
std::size_t answer_end(const std::string& in, int& status, bool& closes) {
    // The return value tells whether the answer is complete: `status` may already be filled in
    // while part of the body is still to come.
    const std::size_t head = in.find("\r\n\r\n");
    if (head == std::string::npos) return 0;
    // The code follows the nine characters of "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives 200.
    status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
    // Stays 0 without a Content-Length header; the answer then counts as ending with its headers.
    std::size_t length = 0;
    for (std::size_t at = 0; at < head;) {
        const std::size_t eol = in.find("\r\n", at);
        const std::string_view line(in.data() + at, eol - at);
        // Header names are case-insensitive in HTTP, hence strncasecmp.
        if (line.size() > 15 && strncasecmp(line.data(), "content-length:", 15) == 0) {
            length = static_cast<std::size_t>(std::atol(std::string(line.substr(15)).c_str()));
        }
        // Set to true here but not reset, so the caller must pass it in as false.
        if (line.size() >= 17 && strncasecmp(line.data(), "connection: close", 17) == 0) closes = true;
        at = eol + 2;
    }
    // The 4 is the blank line's "\r\n\r\n". With head at 100 and a length of 50, the answer is
    // complete once 154 bytes are in.
    return in.size() >= head + 4 + length ? head + 4 + length : 0;
}

// `ok` counts answers with status 200; `failed` counts other statuses and connections that broke.
// Requests still in flight when the time is up go into neither. The latencies cover complete
// answers of any status.
struct Load {
    long long ok = 0;
    long long failed = 0;
    Latencies latency;
    std::vector<std::string> accepted;  ///< the submission ids answered ok (when asked to keep them)
};

/// `connections` keep-alive connections over `threads` threads for `seconds`; each sends the
/// request `make(thread, n)` gives and waits for its answer before the next.
Load run_load(int port, int threads, int connections, int seconds,
              const std::function<std::string(int thread, long long n, std::string* id)>& make, bool keep_ids = false) {
    // Sized before the threads start and not resized after, so each thread can fill its own entry
    // without a lock.
    std::vector<Load> parts(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            Load& mine = parts[static_cast<std::size_t>(t)];
            struct Conn {
                int fd = -1;
                std::string out, in, id;
                std::size_t sent = 0;
                Clock::time_point started;
            };
            // The remainder goes to the first threads: 10 connections over 4 threads make 3, 3, 2
            // and 2.
            const int count = connections / threads + (t < connections % threads ? 1 : 0);
            std::vector<Conn> conns(static_cast<std::size_t>(count));
            const int poller = ::epoll_create1(0);
            long long n = 0;
            // Starts the next request on connection i, opening a socket first if it has none. If
            // the connect fails at once, the slot stays at -1 with nothing in the poller to wake
            // it.
            const auto begin = [&](std::size_t i) {
                Conn& c = conns[i];
                if (c.fd < 0) {
                    c.fd = connect_to(nullptr, port, false);
                    if (c.fd < 0) return;
                    // The event carries the index into `conns` rather than the descriptor, which
                    // changes on a reconnect.
                    epoll_event ev{EPOLLOUT | EPOLLIN, {.u64 = i}};
                    ::epoll_ctl(poller, EPOLL_CTL_ADD, c.fd, &ev);
                }
                // `make` is called from all load threads at once, so it must not change shared
                // state without protection. n counts within the thread; a maker needs t as well to
                // tell requests apart.
                c.out = make(t, n++, &c.id);
                c.sent = 0;
                c.in.clear();
                // The clock starts before a new connection is up, so the first request's latency
                // includes the connect.
                c.started = Clock::now();
                // Asks for writability again, as it is switched off once a request has been sent
                // in full.
                epoll_event ev{EPOLLOUT | EPOLLIN, {.u64 = i}};
                ::epoll_ctl(poller, EPOLL_CTL_MOD, c.fd, &ev);
            };
            // Closing the descriptor also takes it out of the poller, so begin can add a new
            // socket under the same index.
            const auto drop = [&](std::size_t i) {
                ::close(conns[i].fd);
                conns[i].fd = -1;
            };
            for (std::size_t i = 0; i < conns.size(); ++i) begin(i);
            std::vector<epoll_event> events(256);
            char buffer[65536];
            while (Clock::now() < end) {
                // The 20 ms limit lets the loop notice the end of the run even when no answer
                // arrives.
                const int ready = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), 20);
                for (int e = 0; e < ready; ++e) {
                    const std::size_t i = events[static_cast<std::size_t>(e)].data.u64;
                    Conn& c = conns[i];
                    if (c.fd < 0) continue;
                    if (c.sent < c.out.size()) {
                        // May send just a part. `sent` keeps the position, and EAGAIN leaves the
                        // rest for the next writable event.
                        const ssize_t w = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                        if (w > 0) c.sent += static_cast<std::size_t>(w);
                        else if (w < 0 && errno != EAGAIN) {
                            ++mine.failed;
                            drop(i);
                            begin(i);
                            continue;
                        }
                        if (c.sent == c.out.size()) {
                            // epoll is level-triggered here: an idle socket is nearly always
                            // writable, so keeping EPOLLOUT would wake the loop constantly while
                            // it waits for the answer.
                            epoll_event ev{EPOLLIN, {.u64 = i}};
                            ::epoll_ctl(poller, EPOLL_CTL_MOD, c.fd, &ev);
                        }
                    }
                    // Reads until the socket is empty, which shows as EAGAIN. Zero bytes mean the
                    // server closed the connection; that and other errors count as a failure.
                    while (true) {
                        const ssize_t r = ::recv(c.fd, buffer, sizeof buffer, 0);
                        if (r > 0) {
                            c.in.append(buffer, static_cast<std::size_t>(r));
                            continue;
                        }
                        if (r == 0 || errno != EAGAIN) {
                            ++mine.failed;
                            drop(i);
                        }
                        break;
                    }
                    if (c.fd < 0) {
                        // Opens a new connection with a new request; the lost one is not sent
                        // again, so its id is not among the accepted ones.
                        begin(i);
                        continue;
                    }
                    int status = 0;
                    bool closes = false;
                    if (answer_end(c.in, status, closes) == 0) continue;
                    mine.latency.add(Clock::now() - c.started);
                    if (status == 200) {
                        ++mine.ok;
                        // Fetches leave the id empty, so just submissions are recorded.
                        if (keep_ids && !c.id.empty()) mine.accepted.push_back(c.id);
                    } else {
                        ++mine.failed;
                    }
                    // Follows the server's wish to close; begin then sees no socket and connects
                    // anew.
                    if (closes) drop(i);
                    begin(i);
                }
            }
            for (auto& c : conns) {
                if (c.fd >= 0) ::close(c.fd);
            }
            ::close(poller);
        });
    }
    // The parts may be read only after every worker has finished, since nothing else guards them.
    for (auto& w : workers) w.join();
    Load all;
    for (auto& p : parts) {
        all.ok += p.ok;
        all.failed += p.failed;
        all.latency.merge(p.latency);
        for (auto& id : p.accepted) all.accepted.push_back(std::move(id));
    }
    return all;
}

std::string get_request(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string submit_request(const std::string& id, long long n) {
    const std::string body = load_record(id, static_cast<int>(n % 1'000'000));
    // The key is the one start_bench_server hands the server in its environment. Content-Length
    // counts the bytes of the JSON body, which run_load's server needs to find the end of the
    // request.
    return "POST /submit-score.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-API-Key: " +
           std::string(testing::TEST_KEY) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Atomic because the four-server load creates its makers on four threads at once.
std::atomic<long long> next_run{0};

/// Submissions with ids never sent before in this process.
std::function<std::string(int, long long, std::string*)> submissions() {
    // Taken once per maker, not per request, so two loads cannot produce the same id even with
    // equal thread and request numbers.
    const long long run = next_run++;
    // Process 4242, run 3, thread 1 and request 17 give "fig-4242-3-1-17". The id goes back to the
    // caller as well as into the record, so an ok can be tied to its row.
    return [run](int t, long long n, std::string* id) {
        *id = "fig-" + std::to_string(::getpid()) + "-" + std::to_string(run) + "-" + std::to_string(t) + "-" +
              std::to_string(n);
        return submit_request(*id, n);
    };
}

std::function<std::string(int, long long, std::string*)> fetches(const std::string& path) {
    // Built once and copied for each request, which keeps the client's own work small.
    const std::string request = get_request(path);
    return [request](int, long long, std::string* id) {
        id->clear();
        return request;
    };
}

// ---------------------------------------------------------------------------------------------
// nginx
// ---------------------------------------------------------------------------------------------

int free_port() {
    // Binding to port 0 makes the kernel choose a free port, and getsockname tells which. The
    // socket is closed again, so the port is not reserved and should be used straight away.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

/// nginx on a loopback port, serving `body` as /leaderboard.json with as many workers as the
/// service has I/O threads; stopped when destroyed.
struct Nginx {
    // Declared before `process`, so the folder is destroyed after it, when nginx no longer needs
    // its configuration and temporary files.
    testing::TempDir dir;
    std::unique_ptr<testing::ChildProcess> process;
    int port = 0;

    bool start(const std::string& body, int workers) {
        // Without nginx the program still runs, but lacks the reference for the fetch target.
        if (!std::filesystem::exists("/usr/sbin/nginx")) return false;
        port = free_port();
        testing::write_file(dir.file("leaderboard.json"), body);
        // nginx's workers run as another user: they must be able to read the file.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
        const std::string d = dir.path().string();
        // "daemon off" keeps the started process as nginx's master, the one the destructor
        // signals. The high keepalive_requests stops nginx from closing connections in the middle
        // of a run, and the temporary paths keep it inside its own folder.
        testing::write_file(dir.file("nginx.conf"),
                            "worker_processes " + std::to_string(workers) + ";\n"
                            "pid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\ndaemon off;\n"
                            "events { worker_connections 4096; }\n"
                            "http {\n access_log off;\n keepalive_requests 10000000;\n"
                            " client_body_temp_path " + d + "/body;\n proxy_temp_path " + d + "/proxy;\n"
                            " fastcgi_temp_path " + d + "/fastcgi;\n uwsgi_temp_path " + d + "/uwsgi;\n"
                            " scgi_temp_path " + d + "/scgi;\n default_type application/json;\n"
                            " server { listen 127.0.0.1:" + std::to_string(port) + "; root " + d + "; }\n}\n");
        process = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{"/usr/sbin/nginx", "-c", dir.file("nginx.conf"), "-p", d}, dir.file("nginx"));
        // Polls until the port accepts a connection: 200 tries with pauses of 10 ms, about 2
        // seconds before giving up.
        for (int i = 0; i < 200; ++i) {
            const int fd = connect_to(nullptr, port, true);
            if (fd >= 0) {
                ::close(fd);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Nginx() {
        if (process && process->running()) {
            process->signal(SIGQUIT);  // nginx's graceful stop
            process->wait(std::chrono::seconds(5));
        }
    }
};

// ---------------------------------------------------------------------------------------------
// the figures
// ---------------------------------------------------------------------------------------------

struct Row {
    std::string what;
    std::string figure;
    std::string target;
    // main combines this over all rows for its exit status; the nginx reference rows pass true so
    // they cannot fail the run.
    bool met;
};

std::string per_second(double n) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f/s", n);
    return text;
}

// Takes microseconds, the unit of Latencies: 12,500 becomes "12.50 ms".
std::string millis(double micros) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f ms", micros / 1000.0);
    return text;
}

// Gives nginx the same body the service answers with, so both send equal amounts of data. If the
// fetch fails, an empty JSON object stands in.
std::string fetched_body(int port) {
    httplib::Client client("127.0.0.1", port);
    const auto r = client.Get("/leaderboard.php");
    return r ? r->body : std::string("{}");
}

/// The submission writer's mean batch and mean time per batch so far, from /metrics.
std::string writer_figures(int port) {
    httplib::Client client("127.0.0.1", port);
    const auto r = client.Get("/metrics");
    if (!r) return "";
    const auto value = [&](const std::string& name) {
        const std::size_t at = r->body.find(name + "{writer=\"submissions\"} ");
        // 23 is the length of the label text with its trailing space, searched for just above; the
        // two must change together. A metric that is not found reads as 0.
        return at == std::string::npos ? 0.0 : std::atof(r->body.c_str() + at + name.size() + 23);
    };
    // These totals run from the server's start, so the figures printed after the second load
    // include the first. With 10 batches and a size sum of 640, the mean is 64 submissions.
    const double batches = value("skyrend_writer_batch_size_count");
    char text[128];
    std::snprintf(text, sizeof text, "writer: %.0f batches, %.1f submissions and %.2f ms each", batches,
                  batches > 0 ? value("skyrend_writer_batch_size_sum") / batches : 0.0,
                  batches > 0 ? 1000.0 * value("skyrend_writer_commit_seconds_sum") / batches : 0.0);
    return text;
}

/// Every id answered ok is stored (the rows are read through a fresh connection).
long long missing_ids(const std::string& url, const std::vector<std::string>& ids) {
    // The url must be one that parses, as the result is dereferenced unchecked. Ids are looked up
    // one by one, so rows from other loads do not affect the count.
    auto db = open_sql_connection(*parse_database_url(url));
    long long missing = 0;
    for (const std::string& id : ids) {
        if (db->query("SELECT 1 FROM submissions WHERE submission_id = $1", {id}).empty()) ++missing;
    }
    return missing;
}

/// A normal client among `slow` connections that send one header byte a second (spread over
/// four loopback addresses, as many players would be): its p99 and how many of its requests
/// were not answered 200.
std::pair<double, long long> normal_among_slow(int port, int slow, int seconds) {
    // Shared with the trickle thread, which borrows this function's locals and so must be joined
    // before the return.
    std::atomic<bool> go{true};
    std::thread trickle([&] {
        std::vector<int> fds(static_cast<std::size_t>(slow), -1);
        const char* from[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
        for (int round = 0; go; ++round) {
            for (std::size_t i = 0; i < fds.size() && go; ++i) {
                if (fds[i] < 0) {
                    // The slow clients take turns over the four addresses, 250 each for 1,000. The
                    // normal client does not bind to any of them, so a limit the slow ones reach
                    // on their own address need not touch it.
                    fds[i] = connect_to(from[i % 4], port, true);
                    // Stops inside a header value with no blank line, so the request stays
                    // unfinished. 39 is the length of the literal.
                    if (fds[i] >= 0) ::send(fds[i], "GET /leaderboard.php HTTP/1.1\r\nX-Slow: ", 39, MSG_NOSIGNAL);
                    continue;
                }
                // Once answered 408 (or closed), connect again: the load stays at `slow`.
                if (::send(fds[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) {
                    ::close(fds[i]);
                    // Marks the slot for a new connection in the next round. A full send buffer
                    // (EAGAIN) is not treated as a lost connection.
                    fds[i] = -1;
                }
            }
            // One second between rounds, slept in ten slices so that the thread notices the stop
            // within about 100 ms.
            for (int w = 0; w < 10 && go; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (const int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // let them all connect
    // One connection with one request in flight: its latency shows what a single player sees while
    // the slow clients hold theirs.
    Load normal = run_load(port, 1, 1, seconds, fetches("/leaderboard.php"));
    go = false;
    trickle.join();
    return {normal.latency.percentile(99), normal.failed};
}

}  // namespace
}  // namespace skyrend::server::bench

int main(int argc, char** argv) {
    using namespace skyrend::server::bench;
    using skyrend::server::testing::ChildProcess;
    // A write to a closed connection then returns an error and does not end the program. The load
    // client passes MSG_NOSIGNAL itself; this covers writes made inside libraries.
    std::signal(SIGPIPE, SIG_IGN);
    const Options o = parse(argc, argv);
    std::vector<Row> rows;
    const int threads = o.threads;

    if (o.sqlite) {
        // One server on SQLite, with a table to serve.
        auto sqlite = open_bench_database(false);
        std::unique_ptr<ChildProcess> server;
        // All load connections come from one loopback address, so the per-address limit is raised
        // well above the 256 used here.
        const int port = start_bench_server(server, *sqlite, {"--max-connections-per-address", "4096"});
        if (port == 0) return 1;
        // Fills the table for a second before the body is fetched, so the leaderboard has entries
        // to serve and to copy to nginx.
        run_load(port, 2, 8, 1, submissions());
        const std::string body = fetched_body(port);

        Nginx nginx;
        const bool have_nginx = !o.submissions_only && nginx.start(body, 4);
        if (!have_nginx) std::fprintf(stderr, "nginx did not start (tools/setup.sh installs nginx-light)\n");

        // Stays 0 when nginx is missing; the fetch row then shows 0 % and counts as not met, since
        // there is nothing to compare with.
        double nginx_64 = 0;
        if (have_nginx && !o.submissions_only) {
            Load n64 = run_load(nginx.port, threads, 64, o.seconds, fetches("/leaderboard.json"));
            Load n256 = run_load(nginx.port, threads, 256, o.seconds, fetches("/leaderboard.json"));
            nginx_64 = static_cast<double>(n64.ok) / o.seconds;
            rows.push_back({"nginx static JSON, 64 connections", per_second(nginx_64) + ", p99 " + millis(n64.latency.percentile(99)), "(reference)", true});
            rows.push_back({"nginx static JSON, 256 connections", per_second(static_cast<double>(n256.ok) / o.seconds) + ", p99 " + millis(n256.latency.percentile(99)), "(reference)", true});
        }
        if (!o.submissions_only) {
            Load f64 = run_load(port, threads, 64, o.seconds, fetches("/leaderboard.php"));
            const double fetch_rate = static_cast<double>(f64.ok) / o.seconds;
            char share[64];
            // 60,000 fetches a second against nginx's 100,000 give "60 % of nginx".
            std::snprintf(share, sizeof share, " (%.0f %% of nginx)", nginx_64 > 0 ? 100.0 * fetch_rate / nginx_64 : 0.0);
            rows.push_back({"fetches, 64 connections", per_second(fetch_rate) + share + ", " + std::to_string(f64.failed) + " failed",
                            ">= 50 % of nginx", nginx_64 > 0 && fetch_rate >= 0.5 * nginx_64 && f64.failed == 0});
            Load f256 = run_load(port, threads, 256, o.seconds, fetches("/leaderboard.php"));
            rows.push_back({"fetches, 256 connections: p99", millis(f256.latency.percentile(99)) + " at " + per_second(static_cast<double>(f256.ok) / o.seconds), "<= 20 ms",
                            f256.latency.percentile(99) <= 20'000 && f256.failed == 0});
        }
        Load s64 = run_load(port, threads, 64, o.seconds, submissions(), true);
        const double submit_rate = static_cast<double>(s64.ok) / o.seconds;
        rows.push_back({"SQLite submissions, 64 connections", per_second(submit_rate) + ", " + std::to_string(s64.failed) + " failed", ">= 50,000/s",
                        submit_rate >= 50'000 && s64.failed == 0});
        // Goes to stderr, so the table on stdout can be captured by itself.
        std::fprintf(stderr, "after 64 connections: %s\n", writer_figures(port).c_str());
        Load s256 = run_load(port, threads, 256, o.seconds, submissions(), true);
        std::fprintf(stderr, "after 256 connections: %s\n", writer_figures(port).c_str());
        rows.push_back({"SQLite submissions, 256 connections: p99", millis(s256.latency.percentile(99)) + " at " + per_second(static_cast<double>(s256.ok) / o.seconds), "<= 20 ms",
                        s256.latency.percentile(99) <= 20'000 && s256.failed == 0});
        // Ends this server before another one opens the same SQLite file.
        server.reset();
        // For comparison, --sqlite-sync full: the log synced to the disk at every commit (nothing
        // lost even to a power cut; the default syncs it at checkpoints, which no crash can undo).
        Load n64;
        if (!o.submissions_only) {
            std::unique_ptr<ChildProcess> synced;
            const int synced_port =
                start_bench_server(synced, *sqlite, {"--max-connections-per-address", "4096", "--sqlite-sync", "full"});
            n64 = run_load(synced_port, threads, 64, o.seconds, submissions(), true);
            std::fprintf(stderr, "sync full, 64 connections: %s\n", writer_figures(synced_port).c_str());
            const double rate = static_cast<double>(n64.ok) / o.seconds;
            // The rate is there for reference and has no target, but failed requests still make
            // the row count as missed.
            rows.push_back({"SQLite submissions, --sqlite-sync full, 64 connections",
                            per_second(rate) + ", p99 " + millis(n64.latency.percentile(99)), "(reference)", n64.failed == 0});
        }
        {
            // Gathers the ids of all kept SQLite loads. When the synced run was skipped, n64 is
            // empty and adds nothing.
            std::vector<std::string> ids = s64.accepted;
            ids.insert(ids.end(), s256.accepted.begin(), s256.accepted.end());
            ids.insert(ids.end(), n64.accepted.begin(), n64.accepted.end());
            const long long missing = missing_ids(sqlite->url, ids);
            rows.push_back({"SQLite: answered ok, not stored", std::to_string(missing) + " of " + std::to_string(ids.size()), "0", missing == 0});
        }

        // 1,000 slow connections against a server with its default limits.
        if (!o.submissions_only) {
            std::unique_ptr<ChildProcess> guarded;
            // No raised connection limit here: the server's defaults are what is being tested.
            const int guarded_port = start_bench_server(guarded, *sqlite);
            const auto [p99, refused] = normal_among_slow(guarded_port, 1000, o.seconds);
            rows.push_back({"normal client among 1,000 slow ones: p99", millis(p99) + ", " + std::to_string(refused) + " refused", "<= 50 ms, 0 refused",
                            p99 <= 50'000 && refused == 0});
        }
    }

    if (o.postgres) {
        // Declared before `servers`, so the database is destroyed after them.
        auto pg = open_bench_database(true);
        if (!pg) return 1;
        // Each server with one I/O thread: four of them then ask four of this machine's cores
        // (shared with the client and everything else it runs), so what is measured is whether
        // a server added adds its share, not how many cores the machine has left.
        std::vector<std::unique_ptr<ChildProcess>> servers(4);
        std::vector<int> ports;
        for (auto& s : servers) {
            ports.push_back(start_bench_server(s, *pg, {"--max-connections-per-address", "4096", "--io-threads", "1"}));
        }
        run_load(ports[0], 2, 8, 1, submissions());
        Load one_submit = run_load(ports[0], threads, 64, o.seconds, submissions(), true);
        Load one_fetch = run_load(ports[0], threads, 64, o.seconds, fetches("/leaderboard.php"));
        // Four servers, each with a quarter of the client's threads and connections.
        const auto four = [&](auto make, bool keep) {
            // One entry per server, written by its own thread. Just counts and ids are merged
            // below, not latencies, so the result has no percentiles.
            std::vector<Load> parts(4);
            std::vector<std::thread> ts;
            for (int s = 0; s < 4; ++s) {
                // Each server gets its own 64 connections and half the client threads, at least
                // one: with 4 threads that is 8 threads and 256 connections in all. make() runs
                // once per server, so each submission load has its own run number.
                ts.emplace_back([&, s] { parts[static_cast<std::size_t>(s)] = run_load(ports[static_cast<std::size_t>(s)], std::max(1, threads / 2), 64, o.seconds, make(), keep); });
            }
            for (auto& t : ts) t.join();
            Load all;
            for (auto& p : parts) {
                all.ok += p.ok;
                all.failed += p.failed;
                for (auto& id : p.accepted) all.accepted.push_back(std::move(id));
            }
            return all;
        };
        Load four_submit = four([] { return submissions(); }, true);
        Load four_fetch = four([] { return fetches("/leaderboard.php"); }, false);
        // 5,000 accepted on one server and 16,000 on four give 3.20x. If the single server
        // accepted nothing, the ratio is 0 and the target is missed.
        const double x_submit = one_submit.ok > 0 ? static_cast<double>(four_submit.ok) / static_cast<double>(one_submit.ok) : 0;
        const double x_fetch = one_fetch.ok > 0 ? static_cast<double>(four_fetch.ok) / static_cast<double>(one_fetch.ok) : 0;
        char text[160];
        std::snprintf(text, sizeof text, "%s one, %s four (%.2fx)", per_second(static_cast<double>(one_submit.ok) / o.seconds).c_str(),
                      per_second(static_cast<double>(four_submit.ok) / o.seconds).c_str(), x_submit);
        rows.push_back({"PostgreSQL submissions, 1 vs 4 servers",
                        std::string(text) + ", " + std::to_string(one_submit.failed + four_submit.failed) + " failed", ">= 3x",
                        x_submit >= 3.0});
        // The buffer can be used again because the row above has copied its text into a string.
        std::snprintf(text, sizeof text, "%s one, %s four (%.2fx)", per_second(static_cast<double>(one_fetch.ok) / o.seconds).c_str(),
                      per_second(static_cast<double>(four_fetch.ok) / o.seconds).c_str(), x_fetch);
        rows.push_back({"PostgreSQL fetches, 1 vs 4 servers", text, ">= 3x", x_fetch >= 3.0});

        // A database restart in the middle of a load: every ok is stored.
        std::thread restarter([&] {
            // 400 ms per second of load is 40 % of the run: 2 s into the default 5 s, which leaves
            // time for submissions after the restart.
            std::this_thread::sleep_for(std::chrono::milliseconds(o.seconds * 400));
            pg->postgres->restart();
        });
        Load during = run_load(ports[0], threads, 64, o.seconds, submissions(), true);
        // Joined before the check, so the restart call has returned when missing_ids connects.
        restarter.join();
        // Includes ids from the earlier loads: the restart must not lose rows that were stored
        // long before it either.
        std::vector<std::string> ids = one_submit.accepted;
        ids.insert(ids.end(), four_submit.accepted.begin(), four_submit.accepted.end());
        ids.insert(ids.end(), during.accepted.begin(), during.accepted.end());
        const long long missing = missing_ids(pg->url, ids);
        // Requests refused during the restart are reported but do not fail the row; what matters
        // is that no accepted one is missing.
        rows.push_back({"PostgreSQL restart during load: answered ok, not stored",
                        std::to_string(missing) + " of " + std::to_string(ids.size()) + " (" + std::to_string(during.failed) + " refused during it)",
                        "0", missing == 0});

        // A hung database: how soon does a submission hear 503?
        pg->postgres->signal_all(SIGSTOP);
        httplib::Client client("127.0.0.1", ports[0]);
        // Longer than the 2 s target, so a late answer is still received and its time shown.
        client.set_read_timeout(10);
        const auto start = Clock::now();
        const auto r = client.Post("/submit-score.php", {{"X-API-Key", skyrend::server::testing::TEST_KEY}},
                                   load_record("fig-hung-" + std::to_string(::getpid()), 3), "application/json");
        const double waited = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // Continues the database before anything is shut down; stopped processes cannot act on an
        // ordinary stop request.
        pg->postgres->signal_all(SIGCONT);
        // 0 stands for no answer at all, for example after the read timeout.
        const int status = r ? r->status : 0;
        rows.push_back({"hung PostgreSQL (SIGSTOP): a submission's answer", std::to_string(status) + " after " + millis(waited), "503 within 2 s",
                        status == 503 && waited <= 2'000'000});
    }

    std::printf("\nskyrend-server figures: %d s per run, %d client threads, loopback\n\n", o.seconds, threads);
    std::printf("| what | measured | target | met |\n|---|---|---|---|\n");
    bool all_met = true;
    for (const Row& r : rows) {
        std::printf("| %s | %s | %s | %s |\n", r.what.c_str(), r.figure.c_str(), r.target.c_str(), r.met ? "yes" : "NO");
        // One missed row is enough to make the exit status 1, so a script can check the run
        // without reading the table.
        all_met = all_met && r.met;
    }
    std::printf("\n");
    return all_met ? 0 : 1;
}
