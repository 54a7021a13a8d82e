// The game.ini sweep: every numeric key of the shipped game.ini set, one at a time, to each of a
// few hostile values (huge, tiny, zero, negative, past an int), each in a short headless battle
// that the autopilot plays in this process. A battle that crashes ends the run with the case
// named just above the crash; one whose frames stop coming is reported as a hang.
//
//   skyrend_ini_sweep [--shard I --shards N] [--frames F] [--from C] [--list]
//       exit 0: every case of shard I of N played its F frames; 1: a hang; 3: no pack
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/autopilot/autopilot.h"
#include "game/game_setup.h"
#include "game/systems/campaign_state.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/score_store.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/support/short_battle_pack.h"
#include "tests/support/ini_sweep_cases.h"

namespace {

using Clock = std::chrono::steady_clock;

// A case whose frames stop coming for this long (wall time, sanitizers included) is a hang.
constexpr int HANG_SECONDS = 30;
// The battle the sweep plays: the last location (every kind of aircraft), lasting a few seconds
// so that most cases reach the result screen within their frames.
constexpr int SWEEP_LOCATION = 10;
constexpr double SWEEP_BATTLE_SECONDS = 5.0;

std::atomic<long> heartbeat{0};
std::atomic<bool> finished{false};
std::string current_case;  // read by the watchdog only after the heartbeat stalled

void run_case(const std::filesystem::path& pack, const std::filesystem::path& save, const std::string& ini,
              std::uint64_t frames, std::uint64_t seed) {
    std::ofstream(pack / "game.ini", std::ios::binary | std::ios::trunc) << ini;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(save, error))
        std::filesystem::remove_all(entry.path(), error);
    skyrend::GameConfig::reset();
    skyrend::CampaignState::reset();
    skyrend::ScoreStore::reset();
    skyrend::DebugShapes::reset();
    skyrend::CampaignState::selected_location = SWEEP_LOCATION;

    engine::AppOptions options;
    options.headless = true;
    options.no_draw = true;
    options.pack_dir = pack.string();
    options.save_dir = save.string();
    options.seed = seed;
    options.scene = "Main";
    options.frames = frames;
    engine::LogCapture log;  // the refusals' warnings are expected; they stay out of the output
    engine::Application app(options);
    if (!app.start("Main", skyrend::install_game_services)) return;  // refused to start: no crash
    skyrend::Autopilot pilot(*skyrend::find_autopilot_plan("expert"), seed);
    app.set_input_source([&pilot](engine::SceneTree& tree, double dt) { pilot.drive(tree, dt); });
    app.tree().add_frame_hook(engine::FramePhase::end, [&log](double) {
        heartbeat.fetch_add(1);
        log.clear();
    });
    (void)app.run();
}

}  // namespace

int main(int argc, char** argv) {
    int shard = 0, shards = 1;
    std::uint64_t frames = 600;
    bool list = false;
    std::size_t from = 0;  // the first case played (counting every shard's), to resume a run
    for (int n = 1; n < argc; ++n) {
        const std::string option = argv[n];
        if (option == "--list") list = true;
        else if (option == "--shard" && n + 1 < argc) shard = std::atoi(argv[++n]);
        else if (option == "--shards" && n + 1 < argc) shards = std::atoi(argv[++n]);
        else if (option == "--frames" && n + 1 < argc) frames = std::strtoull(argv[++n], nullptr, 10);
        else if (option == "--from" && n + 1 < argc) from = std::strtoull(argv[++n], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: skyrend_ini_sweep [--shard I --shards N] [--frames F] [--from C] [--list]\n");
            return 2;
        }
    }
    if (shards < 1 || shard < 0 || shard >= shards) {
        std::fprintf(stderr, "skyrend_ini_sweep: shard %d of %d does not exist\n", shard, shards);
        return 2;
    }
    std::ifstream in(std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "game.ini", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string base = skyrend_test::with_ini_value(shipped, "gameplay", "location_duration_seconds",
                                                          std::to_string(SWEEP_BATTLE_SECONDS));
    const std::vector<skyrend_test::IniKey> keys = skyrend_test::numeric_ini_keys(shipped);
    if (keys.empty() || base == shipped) {
        std::fprintf(stderr, "skyrend_ini_sweep: no numeric keys (or no battle length) in %s/game.ini\n",
                     SKYREND_SOURCE_PACK_DIR);
        return 3;
    }

    skyrend_test::TempDir pack, save;
    for (const auto& entry : std::filesystem::directory_iterator(SKYREND_SOURCE_PACK_DIR))
        if (entry.is_directory())
            skyrend_test::link_or_copy_folder(entry.path(), pack.path() / entry.path().filename());
    skyrend::register_game_scenes();

    std::thread watchdog([] {
        long last = -1;
        auto since = Clock::now();
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const long now = heartbeat.load();
            if (now != last) {
                last = now;
                since = Clock::now();
            } else if (Clock::now() - since > std::chrono::seconds(HANG_SECONDS)) {
                std::fprintf(stderr, "skyrend_ini_sweep: HANG: no frame in %d s in case %s\n", HANG_SECONDS,
                             current_case.c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    });

    std::size_t index = 0, played = 0;
    for (const skyrend_test::IniKey& key : keys) {
        for (const std::string_view value : skyrend_test::SWEEP_VALUES) {
            const std::size_t number = index++;
            if (number % static_cast<std::size_t>(shards) != static_cast<std::size_t>(shard) || number < from) continue;
            current_case = "#" + std::to_string(number) + " [" + key.section + "] " + key.key + " = " + std::string(value);
            if (list) {
                std::printf("%s\n", current_case.c_str());
                continue;
            }
            std::printf("case %s\n", current_case.c_str());
            std::fflush(stdout);
            heartbeat.fetch_add(1);
            run_case(pack.path(), save.path(), skyrend_test::with_ini_value(base, key.section, key.key, value),
                     frames, index);
            ++played;
        }
    }
    finished = true;
    watchdog.join();
    if (!list)
        std::printf("skyrend_ini_sweep: shard %d of %d: %zu cases played (%ld frames), no crash, no hang\n", shard,
                    shards, played, heartbeat.load() - static_cast<long>(played));
    return 0;
}
