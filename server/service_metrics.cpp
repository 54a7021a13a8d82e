#include "server/service_metrics.h"

#include <cmath>
#include <cstdio>

namespace skyrend::server {

std::string_view refusal_name(Refusal kind) {
    static constexpr std::array<std::string_view, REFUSAL_KINDS> NAMES = {
        "connections",          "connections_per_address", "header_too_large",        "too_many_header_fields",
        "body_too_large",       "compressed_body",         "request_timeout",         "bad_request",
        "not_found",            "method_not_allowed",      "submissions_per_address", "submissions_per_client",
        "fetches_per_address",  "version_checks_per_address", "banned_client",        "busy"};
    const auto index = static_cast<std::size_t>(kind);
    return index < NAMES.size() ? NAMES[index] : "unknown";
}

std::size_t ServiceMetrics::_endpoint(std::string_view path) {
    for (std::size_t i = 0; i + 1 < ENDPOINTS.size(); ++i) {
        if (ENDPOINTS[i] == path) return i;
    }
    return ENDPOINTS.size() - 1;
}

template <std::size_t N>
void ServiceMetrics::_observe(Histogram& h, const std::array<double, N>& bounds, double value) {
    std::size_t bucket = 0;
    while (bucket < N && value > bounds[bucket]) ++bucket;
    h.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    h.count.fetch_add(1, std::memory_order_relaxed);
    h.sum_micros.fetch_add(static_cast<std::uint64_t>(std::llround(std::max(0.0, value) * 1e6)),
                           std::memory_order_relaxed);
}

void ServiceMetrics::request(std::string_view path, int status, double milliseconds) {
    const std::size_t e = _endpoint(path);
    if (status >= LOWEST_STATUS && status < LOWEST_STATUS + STATUSES) {
        requests_[e][static_cast<std::size_t>(status - LOWEST_STATUS)].fetch_add(1, std::memory_order_relaxed);
    }
    _observe(latency_[e], LATENCY_BUCKETS, milliseconds / 1000.0);
}

void ServiceMetrics::refused(Refusal kind) {
    refusals_[static_cast<std::size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
}

void ServiceMetrics::batch(Writer writer, std::size_t size, double milliseconds, bool committed) {
    const auto w = static_cast<std::size_t>(writer);
    _observe(batch_size_[w], BATCH_BUCKETS, static_cast<double>(size));
    _observe(commit_seconds_[w], LATENCY_BUCKETS, milliseconds / 1000.0);
    if (!committed) failed_batches_[w].fetch_add(1, std::memory_order_relaxed);
}

void ServiceMetrics::database_error() { database_errors_.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t ServiceMetrics::requests(std::string_view path, int status) const {
    if (status < LOWEST_STATUS || status >= LOWEST_STATUS + STATUSES) return 0;
    return requests_[_endpoint(path)][static_cast<std::size_t>(status - LOWEST_STATUS)].load();
}

std::uint64_t ServiceMetrics::refusals(Refusal kind) const { return refusals_[static_cast<std::size_t>(kind)].load(); }

namespace {

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

void header(std::string& out, const char* name, const char* type, const char* help) {
    out += "# HELP " + std::string(name) + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

template <std::size_t N>
void ServiceMetrics::_print(std::string& out, const std::string& name, const std::string& labels, const Histogram& h,
                            const std::array<double, N>& bounds) {
    std::uint64_t running = 0;
    const std::string sep = labels.empty() ? "" : ",";
    for (std::size_t i = 0; i <= N; ++i) {
        running += h.buckets[i].load();
        const std::string le = i < N ? number(bounds[i]) : "+Inf";
        out += name + "_bucket{" + labels + sep + "le=\"" + le + "\"} " + std::to_string(running) + "\n";
    }
    out += name + "_sum{" + labels + "} " + number(static_cast<double>(h.sum_micros.load()) / 1e6) + "\n";
    out += name + "_count{" + labels + "} " + std::to_string(h.count.load()) + "\n";
}

std::string ServiceMetrics::text(const Gauges& g) const {
    std::string out;
    header(out, "skyrend_http_requests_total", "counter", "Requests answered, by endpoint and status.");
    for (std::size_t e = 0; e < ENDPOINTS.size(); ++e) {
        for (int s = 0; s < STATUSES; ++s) {
            const std::uint64_t n = requests_[e][static_cast<std::size_t>(s)].load();
            if (n == 0) continue;
            out += "skyrend_http_requests_total{endpoint=\"" + std::string(ENDPOINTS[e]) + "\",status=\"" +
                   std::to_string(s + LOWEST_STATUS) + "\"} " + std::to_string(n) + "\n";
        }
    }
    header(out, "skyrend_http_request_duration_seconds", "histogram",
           "Time from a request's first byte to its answer written.");
    for (std::size_t e = 0; e < ENDPOINTS.size(); ++e) {
        _print(out, "skyrend_http_request_duration_seconds", "endpoint=\"" + std::string(ENDPOINTS[e]) + "\"",
               latency_[e], LATENCY_BUCKETS);
    }
    header(out, "skyrend_open_connections", "gauge", "Client connections open now.");
    out += "skyrend_open_connections " + std::to_string(g.open_connections) + "\n";
    header(out, "skyrend_refusals_total", "counter", "Connections and requests refused by a limit, by kind.");
    for (std::size_t k = 0; k < REFUSAL_KINDS; ++k) {
        out += "skyrend_refusals_total{kind=\"" + std::string(refusal_name(static_cast<Refusal>(k))) + "\"} " +
               std::to_string(refusals_[k].load()) + "\n";
    }
    static constexpr std::array<const char*, 2> WRITERS = {"submissions", "client_versions"};
    header(out, "skyrend_writer_batch_size", "histogram", "Items stored in one transaction.");
    for (std::size_t w = 0; w < 2; ++w) {
        _print(out, "skyrend_writer_batch_size", std::string("writer=\"") + WRITERS[w] + "\"", batch_size_[w],
               BATCH_BUCKETS);
    }
    header(out, "skyrend_writer_commit_seconds", "histogram", "Time to store one batch, commit included.");
    for (std::size_t w = 0; w < 2; ++w) {
        _print(out, "skyrend_writer_commit_seconds", std::string("writer=\"") + WRITERS[w] + "\"", commit_seconds_[w],
               LATENCY_BUCKETS);
    }
    header(out, "skyrend_writer_failed_batches_total", "counter", "Batches the database did not store.");
    for (std::size_t w = 0; w < 2; ++w) {
        out += std::string("skyrend_writer_failed_batches_total{writer=\"") + WRITERS[w] + "\"} " +
               std::to_string(failed_batches_[w].load()) + "\n";
    }
    header(out, "skyrend_writer_queue", "gauge", "Submissions waiting for the writer.");
    out += "skyrend_writer_queue " + std::to_string(g.writer_queue) + "\n";
    header(out, "skyrend_db_connections", "gauge", "Database connections open now (in use or idle).");
    out += "skyrend_db_connections " + std::to_string(g.database_connections) + "\n";
    header(out, "skyrend_db_connection_cap", "gauge", "The most database connections this server opens.");
    out += "skyrend_db_connection_cap " + std::to_string(g.database_connection_cap) + "\n";
    header(out, "skyrend_db_errors_total", "counter", "Database operations that failed.");
    out += "skyrend_db_errors_total " + std::to_string(database_errors_.load()) + "\n";
    header(out, "skyrend_log_lines_dropped_total", "counter", "Log lines dropped because the log could not keep up.");
    out += "skyrend_log_lines_dropped_total{log=\"access\"} " + std::to_string(g.access_log_dropped) + "\n";
    out += "skyrend_log_lines_dropped_total{log=\"error\"} " + std::to_string(g.error_log_dropped) + "\n";
    return out;
}

}  // namespace skyrend::server
