// What the service's single writer spends storing submissions in SQLite: one batch (one
// transaction) of N records as the game sends them, into a database that grows as it runs,
// with the server's own settings (WAL, the log synced at checkpoints, checkpoints on their own
// thread). items_per_second is the writer's ceiling for submissions per second at that batch.
//
//   BM_StoreBatch/1     a submission alone (what a quiet server does)
//   BM_StoreBatch/64    what 64 keep-alive connections give the writer at most
//   BM_StoreBatch/256   and 256
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "server/score_database.h"

namespace {

using namespace skyrend::server;

StoredSubmission record(long long n) {
    static const char* LEVELS[] = {"zelenka_fields", "brodno_crossing", "vrana_forest"};
    Submission r;
    r.submission_id = "1767000000-" + std::to_string(n % 5000) + "-bench-" + std::to_string(n);
    r.player_name = "PLAYER " + std::to_string(n % 97);
    r.level_id = LEVELS[n % 3];
    r.level_number = n % 3 + 1;
    r.level_name = "Zelenka Fields";
    r.score = (n * 7919) % 20000;
    r.campaign_total = r.score;
    r.game_version = "0.1.0";
    r.campaign_data_version = 1;
    r.client_id = "1767000000-" + std::to_string(n % 5000);
    r.device_platform = "linux";
    r.stats_json = R"({"helicopter_destroyed":)" + std::to_string(n % 13) + R"(,"shots_fired":)" +
                   std::to_string(n % 101) + "}";
    r.created_at = "2026-12-30 09:15:00";
    return {.record = std::move(r), .address = "127.0.0.1", .received_at = 1767000000 + n};
}

void BM_StoreBatch(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "skyrend-writer-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    {
        DatabaseUrl url{.dialect = SqlDialect::sqlite, .target = folder + "/scores.db"};
        url.sqlite_background_checkpoints = state.range(1) != 0;
        ScoreDatabase db(url);
        db.migrate();
        const auto size = static_cast<std::size_t>(state.range(0));
        long long n = 0;
        std::vector<StoredSubmission> batch;
        for (auto _ : state) {
            state.PauseTiming();
            batch.clear();
            for (std::size_t i = 0; i < size; ++i) batch.push_back(record(n++));
            state.ResumeTiming();
            benchmark::DoNotOptimize(db.insert_submissions(batch));
        }
        state.SetItemsProcessed(n);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreBatch)->ArgsProduct({{1, 64, 256}, {0, 1}})->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
