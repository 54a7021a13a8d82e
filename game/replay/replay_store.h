#pragma once
// Where replays are kept: save://replays/. The last `[replay] keep_recent` battles (20) go round
// in slots recent-0 … recent-19 (save://replays/recent.cfg says which slot is next), and the best
// won battle of each location stays as best-<location> while no better win replaces it
// (`[replay] keep_best_per_location`, 1; 0 keeps none); a RELAXED win is best-relaxed-<location>. Every file goes through the save thread;
// a replay that fails to read is kept aside as NAME.damaged-<time> when it is next replaced.
//
//   ReplayStore::keep(replay);                       // a battle just ended
//   auto best = ReplayStore::load(ReplayStore::best_path(3));
#include <optional>
#include <string>
#include <variant>

#include "game/replay/replay_file.h"

namespace skyrend {

class ReplayStore {
public:
    static constexpr const char* FOLDER = "save://replays";
    static constexpr const char* INDEX_PATH = "save://replays/recent.cfg";
    static constexpr int DEFAULT_KEEP_RECENT = 20;
    static constexpr int DEFAULT_KEEP_BEST = 1;

    static std::string recent_path(int slot);
    /// The location's best won replay at `difficulty` (NORMAL: best-N, RELAXED: best-relaxed-N).
    static std::string best_path(int location, Difficulty difficulty = Difficulty::normal);
    /// Queues the replay among the recent ones, and as the location's best when it is a win
    /// that beats the one kept. The path it went to as a recent replay; empty when none is kept.
    static std::string keep(const Replay& replay);
    /// Reads a replay file; a damaged one is noted, so the save that replaces it keeps it aside.
    static std::variant<Replay, ReplayError> load(const std::string& path);
    /// The location's best won replay at `difficulty`, if one is kept and reads.
    static std::optional<Replay> best_for(int location, Difficulty difficulty = Difficulty::normal);
    /// The path of the last replay kept (for WATCH REPLAY on the result screen); empty before any.
    static const std::string& last_kept_path();
    static void reset();
};

}  // namespace skyrend
