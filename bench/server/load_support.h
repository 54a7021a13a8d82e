#pragma once
// What the service's load programs share: latency figures and the record they send.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/server/server_test_support.h"

namespace skyrend::server::bench {

/// Latencies in microseconds, gathered per thread and merged.
struct Latencies {
    std::vector<double> micros;
    void add(std::chrono::steady_clock::duration d) {
        micros.push_back(std::chrono::duration<double, std::micro>(d).count());
    }
    void merge(const Latencies& other) { micros.insert(micros.end(), other.micros.begin(), other.micros.end()); }
    double percentile(double p) {
        if (micros.empty()) return 0;
        std::sort(micros.begin(), micros.end());
        const auto index = static_cast<std::size_t>(p / 100.0 * static_cast<double>(micros.size() - 1));
        return micros[index];
    }
};

/// A record as the game sends it, for one of the first two locations of the shipped pack.
inline std::string load_record(const std::string& submission_id, int n) {
    static const char* LEVELS[] = {"zelenka_fields", "brodno_crossing"};
    const int level = n % 2;
    nlohmann::json record = {
        {"submission_id", submission_id},
        {"player_name", "LOAD " + std::to_string(n % 97)},
        {"level_id", LEVELS[level]},
        {"level_number", level + 1},
        {"level_name", "Load Test"},
        {"score", (n * 7919) % 20000},  // under the service's default max_score
        {"campaign_total", (n * 7919) % 20000},
        {"game_version", "0.1.0"},
        {"campaign_data_version", 1},
        {"client_id", "1767000000-" + std::to_string(n % 5000)},
        {"device_platform", "linux"},
        {"stats", {{"helicopter_destroyed", n % 13}, {"shots_fired", n % 101}}},
        {"created_at", "2026-12-30 09:15:00"}};
    return record.dump();
}

/// The database a program measures: a fresh SQLite file, or a PostgreSQL of its own that syncs
/// to disk as a production one does.
struct BenchDatabase {
    testing::TempDir dir;
    std::unique_ptr<testing::PostgresInstance> postgres;
    std::string url;
    const char* name() const { return postgres ? "PostgreSQL" : "SQLite"; }
};

inline std::unique_ptr<BenchDatabase> open_bench_database(bool use_postgres) {
    auto db = std::make_unique<BenchDatabase>();
    db->url = "sqlite:" + db->dir.file("bench.db");
    if (use_postgres) {
        std::string error;
        db->postgres = testing::PostgresInstance::start(error, /*durable=*/true);
        if (!db->postgres) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return nullptr;
        }
        db->url = db->postgres->url();
    }
    return db;
}

/// skyrend-server on any free loopback port with the shipped pack's campaign, no access log and
/// limits out of the way; its port, or 0 after printing why it did not start.
inline int start_bench_server(std::unique_ptr<testing::ChildProcess>& server, const BenchDatabase& db,
                              std::vector<std::string> extra = {}) {
    const std::string unlimited = "1000000000";
    std::vector<std::string> args = {SKYREND_SERVER_BIN, "--listen", "127.0.0.1:0", "--database", db.url, "--pack",
                                     SKYREND_SOURCE_PACK_DIR, "--access-log", "off", "--submit-rate", unlimited,
                                     "--submit-burst", unlimited, "--address-rate", unlimited, "--address-burst", unlimited, "--fetch-rate", unlimited, "--fetch-burst",
                                     unlimited};
    args.insert(args.end(), extra.begin(), extra.end());
    // A new output file for each start, so the port read is this server's and not the last one's.
    static int starts = 0;
    server = std::make_unique<testing::ChildProcess>(args, db.dir.file("server-" + std::to_string(starts++)),
                                                     std::vector<std::string>{std::string("SKYREND_SERVER_KEYS=") + testing::TEST_KEY});
    const int port = testing::wait_for_listening(*server);
    if (port == 0) std::fprintf(stderr, "skyrend-server did not start: %s\n", server->err().c_str());
    return port;
}

}  // namespace skyrend::server::bench
