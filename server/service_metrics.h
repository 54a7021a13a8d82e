#pragma once
// What /metrics tells an operator, in Prometheus's text format: requests by endpoint and
// status with a latency histogram, refusals by kind, the writers' batch sizes and commit times,
// database errors, and what is measured at the moment of asking (open connections, pooled
// database connections, log lines dropped). Counting takes no lock: every counter is atomic.
//
//   metrics.request("/leaderboard.php", 200, 0.4);
//   const std::string text = metrics.text({.open_connections = 12, ...});
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skyrend::server {

/// Kinds of refusal the service counts (the HTTP layer's own and the service's rate limits).
enum class Refusal {
    connections,
    connections_per_address,
    header_too_large,
    too_many_header_fields,
    body_too_large,
    compressed_body,
    request_timeout,
    bad_request,
    not_found,
    method_not_allowed,
    submissions_per_address,
    submissions_per_client,
    fetches_per_address,
    version_checks_per_address,
    banned_client,
    busy,
};
inline constexpr std::size_t REFUSAL_KINDS = 16;
std::string_view refusal_name(Refusal kind);

enum class Writer { submissions, client_versions };

class ServiceMetrics {
public:
    /// What is read at the moment of asking.
    struct Gauges {
        std::size_t open_connections = 0;
        std::size_t database_connections = 0;
        std::size_t database_connection_cap = 0;
        std::uint64_t access_log_dropped = 0;
        std::uint64_t error_log_dropped = 0;
        std::size_t writer_queue = 0;
    };

    void request(std::string_view path, int status, double milliseconds);
    void refused(Refusal kind);
    void batch(Writer writer, std::size_t size, double milliseconds, bool committed);
    void database_error();

    std::uint64_t requests(std::string_view path, int status) const;
    std::uint64_t refusals(Refusal kind) const;

    std::string text(const Gauges& gauges) const;

    static constexpr std::array<std::string_view, 7> ENDPOINTS = {
        "/submit-score.php", "/leaderboard.php", "/version.php", "/replay.php", "/healthz", "/metrics", "other"};
    static constexpr std::array<double, 12> LATENCY_BUCKETS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                               0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    static constexpr std::array<double, 9> BATCH_BUCKETS = {1, 2, 5, 10, 20, 50, 100, 200, 512};

private:
    static std::size_t _endpoint(std::string_view path);
    static constexpr int LOWEST_STATUS = 100;
    static constexpr int STATUSES = 500;  ///< 100 to 599

    struct Histogram {
        std::array<std::atomic<std::uint64_t>, 13> buckets{};  ///< the last one is +Inf
        std::atomic<std::uint64_t> count{0};
        std::atomic<std::uint64_t> sum_micros{0};  ///< the sum, in millionths of the unit
    };
    template <std::size_t N>
    static void _observe(Histogram& h, const std::array<double, N>& bounds, double value);
    template <std::size_t N>
    static void _print(std::string& out, const std::string& name, const std::string& labels, const Histogram& h,
                       const std::array<double, N>& bounds);

    std::array<std::array<std::atomic<std::uint64_t>, STATUSES>, ENDPOINTS.size()> requests_{};
    std::array<Histogram, ENDPOINTS.size()> latency_{};
    std::array<std::atomic<std::uint64_t>, REFUSAL_KINDS> refusals_{};
    std::array<Histogram, 2> batch_size_{};
    std::array<Histogram, 2> commit_seconds_{};
    std::array<std::atomic<std::uint64_t>, 2> failed_batches_{};
    std::atomic<std::uint64_t> database_errors_{0};
};

}  // namespace skyrend::server
