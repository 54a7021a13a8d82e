#pragma once
// A recorded battle: who fought where with which game, the input that reached the battle frame
// by frame, a checksum of the battle every few seconds, and how it ended. A replay played back
// through the same input path with the same seed fights the same battle.
//
//   std::string bytes = encode_replay(replay);            // compact binary, checked on reading
//   auto read = decode_replay(bytes);
//   if (auto* r = std::get_if<Replay>(&read)) watch(*r); else log_warning(std::get<ReplayError>(read).reason);
//
// The file: "SKYRPLY" and a format byte, then LEB128 varints throughout (signed ones zig-zagged),
// positions in eighths of a pixel, the gamepad's aim in 1/32767ths, and a 64-bit FNV-1a of
// everything before it at the end, so a cut or damaged file is refused rather than misplayed.
// From format 2 the header ends with the key bindings (a key byte per action, device and slot)
// and a key event's head carries 0x40 when a gamepad made it; from format 4 it ends with a byte of
// the battle's opening and the SCREEN SHAKE it began with; a daily challenge's
// battle (format 5) ends it with its day.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/input.h"
#include "engine/input/recorded_input.h"
#include "game/systems/control_bindings.h"
#include "game/systems/difficulty.h"

namespace skyrend {

/// The formats: 1, the first (default bindings, NORMAL); 2 adds the key bindings the battle was
/// fought with and which key events a gamepad made; 3 adds the difficulty's name; 4 adds whether
/// it opened on HOW TO PLAY and its shake;
/// 5, written for a daily challenge's battle alone, adds its day. All are read.
inline constexpr std::uint32_t REPLAY_FORMAT_VERSION = 4;
inline constexpr std::uint32_t REPLAY_FORMAT_FIRST_READ = 1;
inline constexpr std::uint32_t REPLAY_FORMAT_WITH_BINDINGS = 2;
inline constexpr std::uint32_t REPLAY_FORMAT_WITH_DIFFICULTY = 3;
inline constexpr std::uint32_t REPLAY_FORMAT_WITH_OPENING = 4;
/// A daily challenge's battle: format 4 and the day's date ("YYYY-MM-DD") after the opening.
inline constexpr std::uint32_t REPLAY_FORMAT_WITH_DAILY = 5;
/// Frames between two checksums of the battle (2 s at 60 steps a second).
inline constexpr std::uint32_t REPLAY_CHECK_INTERVAL = 120;

enum class ReplayOutcome : std::uint8_t { left = 0, won = 1, lost = 2 };

struct ReplayHeader {
    std::uint32_t format_version = REPLAY_FORMAT_VERSION;
    std::string game_version;
    std::uint64_t config_digest = 0;  ///< of the game.ini the battle was fought with
    std::uint64_t seed = 0;
    int location = 1;
    std::string player_name;
    std::int64_t start_time = 0;  ///< Unix seconds
    bool touch_controls = false;  ///< the on-screen controls were on (they take the touches)
    double step_seconds = 1.0 / 60.0;  ///< the game's step while it was fought (every frame the same)
    Difficulty difficulty = Difficulty::normal;  ///< it plays back at this difficulty
    /// The keys the battle's actions had: a watched replay lends them to the battle it shows,
    /// so the player's own bindings never change how it plays.
    ControlBindingTable key_bindings = ControlBindingTable::defaults();
    /// The battle waited for HOW TO PLAY before its countdown (a new game's first): played back,
    /// it waits for it again until the recorded key sends it away, frame for frame.
    bool opened_with_rules = false;
    /// The SCREEN SHAKE option (0, 50 or 100) when the battle began: a shake moves the battlefield
    /// and draws from the battle's own generator, so it is played back with the same.
    int screen_shake_percent = 100;
    std::string daily_date;  ///< "YYYY-MM-DD" (UTC) for a daily challenge's battle; empty otherwise
};

/// One event that reached the battle before frame `frame` (1 = the battle's first) ran, or the
/// gamepad stick's deflection from that frame on.
using ReplayInput = engine::RecordedInput;

struct ReplayCheck {
    std::uint32_t frame = 0;
    std::uint64_t checksum = 0;
};

struct ReplayEnd {
    ReplayOutcome outcome = ReplayOutcome::left;
    std::int64_t score = 0;
    std::uint32_t frames = 0;  ///< frames run up to the outcome (or to leaving)
    std::uint64_t checksum = 0;  ///< of the battle at that frame
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayInput> inputs;  ///< in frame order
    std::vector<ReplayCheck> checks;  ///< in frame order
    ReplayEnd end;
};

struct ReplayError {
    std::string reason;
};

/// Positions and aim as the file keeps them; the recorder hands the battle these same values.
engine::Vec2 quantize_replay_position(engine::Vec2 p);
double quantize_replay_aim(double axis);

[[nodiscard]] std::string encode_replay(const Replay& replay);
[[nodiscard]] std::variant<Replay, ReplayError> decode_replay(std::string_view bytes);

/// 64-bit FNV-1a, the file's own check and the game.ini digest.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL);

const char* outcome_name(ReplayOutcome outcome);

}  // namespace skyrend
