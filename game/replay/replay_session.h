#pragma once
// Every battle recorded as it is played, and a recorded one played back.
//
// Recording: the battle scene's builder calls `prepare_battle` (which seeds every generator the
// battle draws from with a seed of its own) and `attach`; from then on the tree's input tap
// keeps each event that reaches the battle, a hook before each frame keeps the gamepad's aim,
// and a hook after each frame takes the battle's checksum every REPLAY_CHECK_INTERVAL frames and
// notes the end. The finished replay goes to ReplayStore.
//
// Watching: `watch(replay)` (refused for another game version or game.ini), then the battle
// scene; its builder seeds the battle with the replay's seed and the recorded input is handed
// to the battle before each frame, in place of the player's. The checksums are compared as it
// goes: `verdict()` says whether it played as recorded and where it first parted.
//
//   ReplaySession::install(tree);                    // once: the tap and the hooks
//   ReplaySession::set_recording_enabled(true);      // the game records; tools and tests choose
//   if (auto refused = ReplaySession::watch(replay)) show(*refused); else tree.change_scene("Main");
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/replay/replay_file.h"

namespace engine {
class SceneTree;
}

namespace skyrend {

class BattleController;

struct ReplayVerdict {
    bool ended = false;                  ///< the replay's last frame has been played
    bool matched = true;                 ///< every checksum, the outcome and the score agreed so far
    std::uint32_t first_drift_frame = 0; ///< the first frame whose checksum differed (0: none)
    std::uint32_t frames_played = 0;
    ReplayOutcome outcome = ReplayOutcome::left;  ///< as played back
    std::int64_t score = 0;                       ///< as played back
    std::string reason;                  ///< why it did not match
};

class ReplaySession {
public:
    /// The input tap and frame hooks on `tree` (idempotent per tree).
    static void install(engine::SceneTree& tree);
    static void set_recording_enabled(bool enabled);
    static bool recording_enabled();

    // --- the battle scene's builder -----------------------------------------------------
    /// Before the battle is built: seeds the generators (the replay's seed when watching).
    static void prepare_battle();
    /// Once the battle is built: starts its recording or its playback.
    static void attach(BattleController& battle);
    /// Makes the next battle built (not a watched one) start from `seed`, recorded or not, and
    /// marks its replay as the daily challenge of `daily_date` ("YYYY-MM-DD"). Used once.
    static void set_next_battle(std::uint64_t seed, std::string daily_date);
    /// The replay of the battle that ended this very frame, won or lost, with the outcome and
    /// score it ended on (its last checksum left out: the frame is not over); empty when none is
    /// being recorded or the battle is not over.
    static std::string ended_battle_replay();

    // --- watching -----------------------------------------------------------------------
    /// Makes the next battle a playback of `replay`: nothing when it can be watched, else the
    /// reason shown to the player ("This replay is from version 0.0.9 of the game.").
    [[nodiscard]] static std::optional<std::string> watch(Replay replay);
    /// Back to playing: restores the location, the touch controls and the shake a replay borrowed.
    static void stop_watching();
    static bool watching();
    static const Replay* watched();
    static const ReplayVerdict& verdict();
    /// The location of the replay watched last (0 before any).
    static int watched_location();
    /// The reason a replay cannot be watched with this game, or nothing.
    static std::optional<std::string> why_not_watchable(const ReplayHeader& header);

    // --- recording ----------------------------------------------------------------------
    /// The replay being recorded (null when none).
    static const Replay* recording();
    /// Called with each finished recording instead of ReplayStore::keep (tests, tools); empty
    /// restores the store.
    static void set_recorded_hook(std::function<void(const Replay&)> hook);

    /// The difficulty the next battle is fought at: the watched replay's, else the options'.
    static Difficulty next_battle_difficulty();

    /// The digest of the game.ini in force (pack://game.ini's bytes).
    static std::uint64_t config_digest();
    /// Forgets everything (tests).
    static void reset();
};

}  // namespace skyrend
