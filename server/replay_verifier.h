#pragma once
// Checking a submitted battle by playing it: the game itself (`skyrend --headless --no-draw
// --replay FILE`, against the pack the service was started with) plays the replay in a process
// of its own, and the record counts only when the battle played as recorded and its outcome,
// location and score are the record's.
//
//   ReplayVerifier verifier({.game_binary = "/usr/bin/skyrend", .pack_dir = "/usr/share/skyrend"});
//   auto verdict = verifier.submit(replay_bytes, {3, 1200});  // never blocks
//   ... verdict.get() ...        // verified, refused (422 with the reason) or busy (503)
//
// A bounded pool of worker threads each runs one game process at a time, never in the thread
// that answers the request; a full queue answers busy at once. Each process has a CPU-time limit
// and a wall-clock limit (it is killed past either) and a memory limit, runs with its own empty
// save folder, and is started without a shell (its arguments are never parsed by one), so a
// replay that crashes or hangs the game costs one refused record, never the service.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/base64.h"

namespace skyrend::server {

struct ReplayClaim {
    /// A campaign record claims a won battle; a daily one says how it ended and names its day.
    ReplayClaim(int location_ = 0, std::int64_t score_ = 0, std::string outcome_ = "won", std::string daily_date_ = {})
        : location(location_), score(score_), outcome(std::move(outcome_)), daily_date(std::move(daily_date_)) {}
    int location = 0;          ///< the record's level_number
    std::int64_t score = 0;    ///< the record's score
    std::string outcome = "won";  ///< how the record says the battle ended (a campaign record: won)
    std::string daily_date;    ///< the day of a daily challenge record; empty for a campaign one
};

enum class ReplayCheck { verified, refused, busy };

struct ReplayCheckResult {
    ReplayCheck result = ReplayCheck::refused;
    std::string reason;  ///< why it was refused or is busy; empty when verified
};

struct ReplayVerifierOptions {
    std::string game_binary;           ///< the game's executable
    std::string pack_dir;              ///< the pack the replays must have been played with
    int workers = 2;                   ///< game processes at once
    int queue_limit = 16;              ///< replays waiting for a worker before the service is busy
    int cpu_seconds = 30;              ///< CPU time one replay may use
    int wall_seconds = 90;             ///< wall-clock time one replay may take
    std::int64_t memory_bytes = 1LL << 30;  ///< address space of one game process
    std::size_t max_replay_bytes = 512 * 1024;  ///< a bigger replay is refused unread
};

/// Replays travel as standard base64 (padding required, no line breaks), as the game sends them.
using engine::decode_base64;
using engine::encode_base64;

/// What the game's last line says about a replay it played, and whether it fits the claim.
ReplayCheckResult judge_replay_output(int exit_code, const std::string& output, const ReplayClaim& claim);

class ReplayVerifier {
public:
    explicit ReplayVerifier(ReplayVerifierOptions options);
    ~ReplayVerifier();
    ReplayVerifier(const ReplayVerifier&) = delete;
    ReplayVerifier& operator=(const ReplayVerifier&) = delete;

    /// Queues the replay for a worker; the answer comes through the future. A full queue, or a
    /// verifier being shut down, answers busy at once.
    std::future<ReplayCheckResult> submit(std::string replay_bytes, ReplayClaim claim);
    /// The same, with the answer handed to `done` on a worker thread (or at once, on the calling
    /// thread, when busy).
    void submit(std::string replay_bytes, ReplayClaim claim, std::function<void(ReplayCheckResult)> done);
    /// Plays one replay on the calling thread (the workers' own step; tests).
    ReplayCheckResult verify_now(const std::string& replay_bytes, const ReplayClaim& claim) const;

private:
    struct Job {
        std::string bytes;
        ReplayClaim claim;
        std::function<void(ReplayCheckResult)> done;
    };
    void _work();

    ReplayVerifierOptions options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace skyrend::server
