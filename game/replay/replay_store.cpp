/*
 * Queues a finished battle's replay for saving and reads kept replays back. A replay is encoded
 * once, and the same bytes go to the next slot of a ring and, for a win that replaces the kept
 * one, to the best file for its location and difficulty. Reading the best back and comparing
 * against it both pass through the same loader, which notes undecodable files as damaged. The
 * ring's position lives in an index file, while the path of the last slot used is held in memory.
 */
#include "game/replay/replay_store.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/save_queue.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {
// Set when a replay takes a recent slot and emptied by reset(); saving a best win does not touch
// it.
std::string g_last_kept;

int keep_recent() {
    return static_cast<int>(std::clamp<std::int64_t>(
        GameConfig::int_value("replay", "keep_recent", ReplayStore::DEFAULT_KEEP_RECENT), 0, 1000));
}
int keep_best() {
    return static_cast<int>(std::clamp<std::int64_t>(
        GameConfig::int_value("replay", "keep_best_per_location", ReplayStore::DEFAULT_KEEP_BEST), 0, 1));
}

// Falls back to 0 when the index cannot be loaded or has no entry. A stored slot outside the
// present range also gives 0: after keep_recent is lowered from 20 to 5, a stored 12 restarts at
// 0.
int next_recent_slot(int slots) {
    auto loaded = engine::load_ini_file(ReplayStore::INDEX_PATH);
    if (loaded.status == engine::IniLoadStatus::malformed) engine::note_damaged_file(ReplayStore::INDEX_PATH);
    if (!loaded) return 0;
    const auto* next = loaded.file->find("recent", "next");
    const std::int64_t slot = next ? engine::ini_to_int(*next, 0) : 0;
    return slot >= 0 && slot < slots ? static_cast<int>(slot) : 0;
}
}  // namespace

std::string ReplayStore::recent_path(int slot) { return std::string(FOLDER) + "/recent-" + std::to_string(slot) + ".skyreplay"; }
std::string ReplayStore::best_path(int location, Difficulty difficulty) {
    // A RELAXED win is kept beside the normal one, never over it.
    const std::string kind = difficulty == Difficulty::normal ? "best-" : std::string("best-") + difficulty_name(difficulty) + "-";
    return std::string(FOLDER) + "/" + kind + std::to_string(location) + ".skyreplay";
}

std::variant<Replay, ReplayError> ReplayStore::load(const std::string& path) {
    const auto text = engine::read_text_file(path);
    if (!text) return ReplayError{"cannot read " + path};
    auto decoded = decode_replay(*text);
    if (std::holds_alternative<ReplayError>(decoded)) engine::note_damaged_file(path);
    return decoded;
}

std::optional<Replay> ReplayStore::best_for(int location, Difficulty difficulty) {
    const std::string path = best_path(location, difficulty);
    if (!engine::file_exists(path)) return std::nullopt;
    auto loaded = load(path);
    if (auto* r = std::get_if<Replay>(&loaded)) return std::move(*r);
    return std::nullopt;
}

std::string ReplayStore::keep(const Replay& replay) {
    const std::string bytes = encode_replay(replay);
    std::string kept;
    const int slots = keep_recent();
    if (slots > 0) {
        const int slot = next_recent_slot(slots);
        kept = recent_path(slot);
        engine::queue_save(kept, bytes, "Could not save the replay to " + kept + ".");
        engine::IniFile index;
        // With 20 slots, 18 is followed by 19 and 19 by 0. The slots > 0 test above also keeps
        // this remainder from dividing by zero.
        index.set("recent", "next", static_cast<std::int64_t>((slot + 1) % slots));
        engine::queue_ini_save(INDEX_PATH, index, std::string("Could not save ") + INDEX_PATH + ".");
        g_last_kept = kept;
    }
    if (keep_best() > 0 && replay.end.outcome == ReplayOutcome::won) {
        const std::string best = best_path(replay.header.location, replay.header.difficulty);
        // Stays true when no best exists or the old one fails to load. Otherwise a comparable win
        // needs a strictly higher score, so a tie leaves the older replay in place.
        bool better = true;
        if (engine::file_exists(best)) {
            auto old = load(best);  // a damaged one is replaced (and kept aside by the save)
            // One from another game version or game.ini cannot be watched any more: any win replaces it.
            if (auto* r = std::get_if<Replay>(&old))
                better = replay.end.score > r->end.score || r->header.game_version != replay.header.game_version ||
                         r->header.config_digest != replay.header.config_digest;
        }
        if (better) engine::queue_save(best, bytes, "Could not save the replay to " + best + ".");
    }
    return kept;
}

const std::string& ReplayStore::last_kept_path() { return g_last_kept; }

void ReplayStore::reset() { g_last_kept.clear(); }

}  // namespace skyrend
