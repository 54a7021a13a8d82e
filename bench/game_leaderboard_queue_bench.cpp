// What the main thread spends when a screen's leaderboard client reads the queue of unsent wins
// (save://pending_scores.json), on the frame the client enters the tree:
//
//   BM_QueueLoad/at_limit_as_written   the queue at its limit, as this program last wrote it
//   BM_QueueLoad/at_limit_from_disk    the same size, written by someone else (parsed afresh)
//   BM_QueueLoad/before_limit_8MB      a queue of about 4,800 wins from before the limit: read
//                                      whole and cut down to the limit (once; later loads are
//                                      the first two cases)
//   BM_QueueLoad/before_limit_8MB_preloaded   the same, read at start-up off the main thread
//                                      (LeaderboardClient::preload_pending_scores) while the
//                                      first screen runs: the main thread's share only
//   BM_ParseOnly/8MB                   the JSON reader alone on the 8 MB queue: what each client
//                                      paid on every screen before the limit
//
// Records are shaped like the game's (thirteen fields and a statistics object, about 1.7 KB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/files/json_file.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "game/systems/game_config.h"
#include "game/systems/leaderboard_client.h"

namespace {

using nlohmann::json;

json game_like_record(int n) {
    json stats = json::object();
    for (const char* key : {"shots_fired", "shots_hit", "aircraft_destroyed", "bombs_destroyed", "paratroopers",
                            "drones", "helicopters", "bombers", "jets", "time_held", "damage_taken"})
        stats[key] = n % 97;
    json breakdown = json::object();
    for (const char* kind : {"helicopter", "bomber", "drone", "paratrooper", "jet", "bomb", "bullet"})
        breakdown[kind] = {{"count", n % 13}, {"points", (n % 13) * 25}, {"best_combo", n % 5}};
    stats["score_breakdown"] = breakdown;
    stats["level_id"] = "location_" + std::to_string(n % 12 + 1);
    stats["notes"] = std::string(900, 'x');
    return {{"submission_id", "1700000000-12345-location_" + std::to_string(n % 12 + 1) + "-1700000000-" + std::to_string(n)},
            {"player_name", "Ada"},
            {"level_id", "location_" + std::to_string(n % 12 + 1)},
            {"level_number", n % 12 + 1},
            {"level_name", "Location " + std::to_string(n % 12 + 1)},
            {"score", 1000 + n % 900},
            {"campaign_total", 12000 + n},
            {"game_version", "1.4.2"},
            {"campaign_data_version", 3},
            {"client_id", "1700000000-12345"},
            {"device_platform", "linux"},
            {"stats", stats},
            {"created_at", "2026-12-30 10:00:00"}};
}

// A queue of records up to about `bytes` of JSON text; `salt` makes texts of equal size differ.
std::string queue_text(std::size_t bytes, int salt) {
    json queue = json::array();
    std::size_t size = 2;
    for (int n = 0; size < bytes; ++n) {
        json record = game_like_record(n);
        record["created_at"] = "2026-12-30 10:00:0" + std::to_string(salt % 10);
        size += record.dump().size() + 1;
        if (size > bytes) break;
        queue.push_back(std::move(record));
    }
    return queue.dump() + "\n";
}

struct QueueFolder {
    QueueFolder() {
        folder = std::filesystem::temp_directory_path() / ("skyrend-queue-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        engine::set_pack_dir(SKYREND_SOURCE_PACK_DIR);
        engine::set_save_dir(folder);
        skyrend::GameConfig::reset();
    }
    ~QueueFolder() {
        engine::wait_for_saves();
        engine::set_save_dir({});
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    void write(const std::string& text) const {
        engine::wait_for_saves();
        std::ofstream(folder / "pending_scores.json", std::ios::binary | std::ios::trunc) << text;
    }
    std::filesystem::path folder;
};

// One client entering the tree: it reads the client id and the queue.
std::size_t load_once() {
    skyrend::LeaderboardClient client;
    client._enter_tree();
    return client.pending_scores().size();
}

void BM_QueueLoad(benchmark::State& state, int mode) {
    engine::LogCapture quiet;
    QueueFolder folder;
    const std::size_t limit = skyrend::LeaderboardClient::MAX_PENDING_SCORES_BYTES;
    const std::string texts[2] = {queue_text(mode >= 2 ? 8u << 20 : limit, 1), queue_text(mode >= 2 ? 8u << 20 : limit, 2)};
    std::size_t records = 0;
    int round = 0;
    if (mode == 0) {
        folder.write(texts[0]);
        (void)load_once();  // read once; what it wrote (or read) is what the next one finds
    }
    for (auto _ : state) {
        if (mode != 0) {
            state.PauseTiming();
            folder.write(texts[round++ % 2]);
            state.ResumeTiming();
        }
        if (mode == 3) {
            skyrend::LeaderboardClient::preload_pending_scores();  // at start-up
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the first screen's frames
            state.ResumeTiming();
        }
        records = load_once();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["file_MB"] = static_cast<double>(texts[0].size()) / 1e6;
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string text = queue_text(8u << 20, 1);
    for (auto _ : state) {
        auto parsed = engine::parse_json(text, {.max_bytes = 64u << 20});
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}

BENCHMARK_CAPTURE(BM_QueueLoad, at_limit_as_written, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueueLoad, at_limit_from_disk, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueueLoad, before_limit_8MB, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_QueueLoad, before_limit_8MB_preloaded, 3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseOnly)->Name("BM_ParseOnly/8MB")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
