#pragma once
// What the service's load programs share: latency figures and the record they send.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
        {"score", (n * 7919) % 100000},
        {"campaign_total", (n * 7919) % 100000},
        {"game_version", "0.1.0"},
        {"campaign_data_version", 1},
        {"client_id", "1767000000-" + std::to_string(n % 5000)},
        {"device_platform", "linux"},
        {"stats", {{"helicopter_destroyed", n % 13}, {"shots_fired", n % 101}}},
        {"created_at", "2026-12-30 09:15:00"}};
    return record.dump();
}

}  // namespace skyrend::server::bench
