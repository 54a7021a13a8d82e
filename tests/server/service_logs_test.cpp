// The service's logs and metrics: a destination that does not keep up never stalls the one
// writing, repeated errors are told once a second with a count, /metrics counts what happened
// and /healthz says whether the database answers.
#include <gtest/gtest.h>

#include "server/access_log.h"
#include "tests/server/server_test_support.h"

namespace skyrend::server::testing {
namespace {

std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(LogThread, AnUnreadPipeNeverStallsTheWriterAndTheLinesItCannotTakeAreCounted) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The pipe's buffer fills within a few thousand lines and nobody reads it.
    auto log = std::make_unique<LogThread>("/proc/self/fd/" + std::to_string(ends[1]), nullptr, 100);
    for (int i = 0; i < 100'000; ++i) log->line("GET /leaderboard.php 200 " + std::string(100, 'x'));
    EXPECT_GT(log->dropped(), 90'000u);
    // Let the thread finish: read what it wrote until every write end is closed.
    std::size_t read_bytes = 0;
    std::thread drain([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read_bytes += static_cast<std::size_t>(n);
    });
    log->flush();
    const std::uint64_t dropped = log->dropped();
    log.reset();
    ::close(ends[1]);
    drain.join();
    ::close(ends[0]);
    // What was not dropped was written whole.
    EXPECT_EQ(read_bytes, (100'000 - dropped) * (25 + 100 + 1));
}

TEST(ErrorLog, ARepeatedKindIsToldOnceASecondWithHowManyMoreThereWere) {
    TempDir dir;
    const std::string path = dir.file("errors.log");
    {
        ErrorLog errors(path);
        for (int i = 0; i < 500; ++i) errors.report("database", "connection refused");
        errors.report("reading the table", "timed out");
        errors.flush();
        const std::string first = read_file(path);
        EXPECT_EQ(line_count(first), 2u) << first;
        EXPECT_NE(first.find("error database: connection refused\n"), std::string::npos) << first;
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        errors.report("database", "connection refused");
        EXPECT_EQ(errors.reports(), 502u);
    }
    const std::string all = read_file(path);
    EXPECT_EQ(line_count(all), 3u) << all;
    EXPECT_NE(all.find("connection refused (and 499 more in 1."), std::string::npos) << all;
}

TEST(ServiceMetrics, CountRequestsRefusalsAndTheDatabaseAsTheyHappen) {
    TempDir dir;
    ServerConfig c = test_config("sqlite:" + dir.file("scores.db"));
    c.fetch_limit = {0.001, 2.0};
    RunningService service(c);
    auto client = service.client();
    // One connection for everything: each answer is counted before the next request is read.
    client.set_keep_alive(true);
    EXPECT_EQ(post_record(client, valid_record().dump())->status, 200);
    EXPECT_EQ(post_record(client, valid_record("x2").dump(), "wrong-key")->status, 401);
    EXPECT_EQ(client.Get("/nothing.php")->status, 404);
    for (int i = 0; i < 3; ++i) client.Get("/leaderboard.php");  // the third is over the bucket
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json_of(health), Json({{"ok", true}}));

    const auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    ASSERT_EQ(metrics->status, 200);
    const std::string& text = metrics->body;
    for (const char* line :
         {"skyrend_http_requests_total{endpoint=\"/submit-score.php\",status=\"200\"} 1\n",
          "skyrend_http_requests_total{endpoint=\"/submit-score.php\",status=\"401\"} 1\n",
          "skyrend_http_requests_total{endpoint=\"/leaderboard.php\",status=\"200\"} 2\n",
          "skyrend_http_requests_total{endpoint=\"/leaderboard.php\",status=\"429\"} 1\n",
          "skyrend_http_requests_total{endpoint=\"/healthz\",status=\"200\"} 1\n",
          "skyrend_refusals_total{kind=\"not_found\"} 1\n", "skyrend_refusals_total{kind=\"fetches_per_address\"} 1\n",
          "skyrend_http_request_duration_seconds_count{endpoint=\"/submit-score.php\"} 2\n",
          "skyrend_writer_batch_size_count{writer=\"submissions\"} 1\n", "skyrend_open_connections 1\n",
          "skyrend_db_connection_cap 16\n", "skyrend_db_errors_total 0\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // Through the proxy (or from elsewhere) it is not shown.
    const auto proxied = client.Get("/metrics", {{"X-Forwarded-For", "203.0.113.4"}});
    EXPECT_EQ(proxied->status, 403);
}

}  // namespace
}  // namespace skyrend::server::testing
