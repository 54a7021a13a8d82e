// Load on a real skyrend-server over loopback: N threads send submissions for a while (every
// tenth one a repeat of an earlier id, as a game whose answer was lost sends it), then M
// threads fetch the table; throughput and latency of each phase, and whether the database
// holds exactly one row per distinct submission id sent and accepted.
//
//   skyrend-server-load [--seconds 30] [--submitters 32] [--fetchers 16] [--postgres]
//
// Not a test: run it by hand or with `make bench-server`; it prints its figures.
#include <atomic>
#include <cstring>
#include <iostream>
#include <set>
#include <thread>

#include "bench/server/load_support.h"

using namespace skyrend::server;
using namespace skyrend::server::testing;
using namespace skyrend::server::bench;

namespace {

struct Options {
    int seconds = 30;
    int submitters = 32;
    int fetchers = 16;
    bool postgres = false;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--seconds") o.seconds = next();
        else if (a == "--submitters") o.submitters = next();
        else if (a == "--fetchers") o.fetchers = next();
        else if (a == "--postgres") o.postgres = true;
        else {
            std::cerr << "usage: skyrend-server-load [--seconds N] [--submitters N] [--fetchers N] [--postgres]\n";
            std::exit(2);
        }
    }
    return o;
}

struct PhaseResult {
    long long ok = 0;
    long long failed = 0;
    Latencies latency;
};

template <typename Request>
PhaseResult run_phase(int threads, int seconds, Request request) {
    std::vector<PhaseResult> parts(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            PhaseResult& mine = parts[static_cast<std::size_t>(t)];
            mine.latency.micros.reserve(200000);
            request(t, mine, end);
        });
    }
    for (auto& w : workers) w.join();
    PhaseResult all;
    for (auto& p : parts) {
        all.ok += p.ok;
        all.failed += p.failed;
        all.latency.merge(p.latency);
    }
    return all;
}

void report(const char* name, PhaseResult& r, int seconds) {
    std::printf("%-12s %9lld ok %6lld failed  %8.0f/s   p50 %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", name, r.ok,
                r.failed, static_cast<double>(r.ok) / seconds, r.latency.percentile(50) / 1000.0,
                r.latency.percentile(99) / 1000.0, r.latency.percentile(100) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    const auto db = open_bench_database(options.postgres);
    if (!db) return 1;
    std::unique_ptr<ChildProcess> server;
    const int port = start_bench_server(server, *db, {"--threads", "64"});
    if (port == 0) return 1;
    std::printf("skyrend-server on %s, %d s per phase, %d submitters, %d fetchers\n",
                db->name(), options.seconds, options.submitters, options.fetchers);

    // Each submitter's accepted ids, to check against the table afterwards.
    std::vector<std::set<std::string>> accepted(static_cast<std::size_t>(options.submitters));
    std::atomic<long long> sent_repeats{0};
    PhaseResult submits = run_phase(options.submitters, options.seconds, [&](int t, PhaseResult& mine, auto end) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);  // as curl, which the game uses, does
        const httplib::Headers headers{{"X-API-Key", TEST_KEY}};
        auto& ids = accepted[static_cast<std::size_t>(t)];
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const bool repeat = i % 10 == 9;  // the same id as the one before: a re-sent record
            const int n = repeat ? i - 1 : i;
            const std::string id = "load-" + std::to_string(t) + "-" + std::to_string(n);
            const auto start = std::chrono::steady_clock::now();
            const auto r = client.Post("/submit-score.php", headers, load_record(id, n), "application/json");
            mine.latency.add(std::chrono::steady_clock::now() - start);
            if (r && r->status == 200) {
                ++mine.ok;
                ids.insert(id);
                if (repeat) ++sent_repeats;
            } else {
                ++mine.failed;
            }
        }
    });
    PhaseResult fetches = run_phase(options.fetchers, options.seconds, [&](int, PhaseResult& mine, auto end) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);  // as curl, which the game uses, does
        while (std::chrono::steady_clock::now() < end) {
            const auto start = std::chrono::steady_clock::now();
            const auto r = client.Get("/leaderboard.php");
            mine.latency.add(std::chrono::steady_clock::now() - start);
            if (r && r->status == 200 && r->body.find("\"ok\":true") != std::string::npos) ++mine.ok;
            else ++mine.failed;
        }
    });

    server->signal(SIGTERM);
    server->wait();
    std::size_t distinct = 0;
    for (const auto& ids : accepted) distinct += ids.size();
    const std::int64_t rows = ScoreDatabase(*parse_database_url(db->url)).submission_count();

    report("submissions", submits, options.seconds);
    std::printf("             (%lld of them repeats of an id already accepted)\n", sent_repeats.load());
    report("fetches", fetches, options.seconds);
    std::printf("stored rows %lld, distinct submission ids accepted %zu: %s\n", static_cast<long long>(rows), distinct,
                rows == static_cast<std::int64_t>(distinct) ? "nothing lost, nothing doubled" : "MISMATCH");
    return rows == static_cast<std::int64_t>(distinct) && submits.failed == 0 && fetches.failed == 0 ? 0 : 1;
}
