#pragma once
// Reads one day's daily challenge board from the service: GET daily.php?date=YYYY-MM-DD with this
// device's client id, answered with the day's top 20 and this player's rank among everyone who
// played it. A short-lived node like LeaderboardClient: made for one fetch, freed on its answer.
//
//   auto& board = create_child<DailyBoardClient>();
//   board.loaded.connect(*this, [this](const DailyBoard& b) { if (b.rank) show_rank(*b.rank, b.players); });
//   board.fetch(today);      // nothing at all when the leaderboard is off: `failed` at once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/daily/daily_date.h"

namespace skyrend {

struct DailyBoardEntry {
    int rank = 0;
    std::string player_name;
    std::int64_t score = 0;
};

struct DailyBoard {
    std::string date;
    std::vector<DailyBoardEntry> top;  ///< best first, at most 20
    std::int64_t players = 0;          ///< everyone with a result that day
    std::optional<int> rank;           ///< this device's place; nothing before its result is stored
    std::optional<std::int64_t> score; ///< the score that place is for
};

/// The board in a service's answer (`ok: true` and the fields above); nothing when it is not one.
[[nodiscard]] std::optional<DailyBoard> parse_daily_board(const std::string& body);

class DailyBoardClient : public engine::Node {
public:
    static constexpr const char* BOARD_FILE = "daily.php";

    /// Runs during the world pause (a result screen pauses it) and frees itself on either answer.
    explicit DailyBoardClient(std::string name = "DailyBoardClient");

    /// Asks for the day's board; `failed` at once when the leaderboard is off or has no address.
    void fetch(DailyDate day);

    /// The board arrived; valid during the emit only.
    engine::Signal<const DailyBoard&> loaded;
    /// No board: offline, off, or an answer that is not one.
    engine::Signal<> failed;
};

}  // namespace skyrend
