// A saving process for the crash-safety test: wins battle after battle the way the battle's
// victory saves (best score, queued record and freed location as one group), then saves the
// options alone. Prints "ready" once it has read the folder, and "landed N" once battle N is on
// the disk.
//
//   save_kill_child PACK_DIR SAVE_DIR BATTLES     (BATTLES 0: until killed)
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/files/ini.h"
#include "engine/files/json_file.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "game/systems/campaign_state.h"
#include "game/systems/leaderboard_client.h"
#include "game/systems/score_store.h"

namespace {

// The campaign of the test's pack.
constexpr int LOCATIONS = 3;

int battles_already_queued() {
    const auto queue = engine::read_json_file(skyrend::LeaderboardClient::PENDING_SCORES_PATH);
    return queue && queue->is_array() ? static_cast<int>(queue->size()) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: save_kill_child PACK_DIR SAVE_DIR BATTLES\n");
        return 2;
    }
    engine::set_pack_dir(argv[1]);
    engine::set_save_dir(argv[2]);
    engine::prepare_save_folder(engine::save_dir());
    const int limit = std::atoi(argv[3]);

    skyrend::LeaderboardClient client;  // outside a tree: it queues and sends nothing
    int battle = battles_already_queued();
    (void)skyrend::ScoreStore::get_total_score();  // every store read: what follows is saving
    (void)skyrend::CampaignState::get_player_name();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int won = 0; limit == 0 || won < limit; ++won) {
        ++battle;
        const int location = (battle - 1) % LOCATIONS + 1;
        const std::int64_t score = 100 * static_cast<std::int64_t>(battle);  // every win a new best
        const nlohmann::json stats = {{"battle", battle}};
        {
            engine::SaveGroup victory;
            skyrend::ScoreStore::submit_location_score(location, score, stats);
            client.queue_location_score(location, score, skyrend::ScoreStore::get_total_score(), stats);
            skyrend::CampaignState::complete_location(location);
        }
        engine::IniFile options;
        options.set("test", "battle", std::int64_t{battle});
        engine::queue_ini_save("save://options.cfg", options, "Could not save the options.");
        engine::wait_for_saves();
        std::printf("landed %d\n", battle);
        std::fflush(stdout);
    }
    return 0;
}
