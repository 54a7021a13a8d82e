/*
 * Asks the leaderboard service for one day's board and turns its JSON answer into a DailyBoard.
 * Fetching ends by emitting loaded or failed and then queueing the node for deletion, so a client
 * serves one fetch. Connect listeners before calling fetch, because a disabled service or a
 * missing address emits failed inside the call.
 */
#include "game/daily/daily_board_client.h"

#include <cstdio>

#include "engine/net/http_request.h"
#include "game/systems/leaderboard_client.h"

namespace skyrend {

namespace {
std::string url_component(const std::string& text) {
    std::string out;
    // The unsigned type keeps bytes above 0x7F positive, so each fits two hex digits: "é" in UTF-8
    // becomes %C3%A9, and a space %20.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Gives nothing for a missing key, a string such as "7" or a fraction such as 7.0, so callers
// choose their own fallback.
std::optional<std::int64_t> whole(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}
}  // namespace

std::optional<DailyBoard> parse_daily_board(const std::string& body) {
    // Success and 200 are passed as constants because fetch checks the real ones before parsing.
    const auto data = accepted_service_answer(engine::HttpResultKind::success, 200, body);
    if (!data) return std::nullopt;
    DailyBoard board;
    if (const auto date = data->find("date"); date != data->end() && date->is_string()) board.date = *date;
    board.players = whole(*data, "players").value_or(0);
    if (const auto top = data->find("top"); top != data->end() && top->is_array()) {
        for (const auto& row : *top) {
            // Keeps the first 20 object rows in the order received; a row with missing fields
            // still counts, with rank and score 0.
            if (!row.is_object() || board.top.size() >= 20) continue;
            DailyBoardEntry e;
            e.rank = static_cast<int>(whole(row, "rank").value_or(0));
            e.score = whole(row, "score").value_or(0);
            if (const auto name = row.find("player_name"); name != row.end() && name->is_string()) e.player_name = *name;
            board.top.push_back(std::move(e));
        }
    }
    if (const auto you = data->find("you"); you != data->end() && you->is_object()) {
        const auto rank = whole(*you, "rank");
        // Without a rank of at least 1, the player's score is ignored too.
        if (rank && *rank >= 1) {
            board.rank = static_cast<int>(*rank);
            board.score = whole(*you, "score");
        }
    }
    return board;
}

DailyBoardClient::DailyBoardClient(std::string name) : Node(std::move(name)) {
    set_process_mode(engine::ProcessMode::always);
}

void DailyBoardClient::fetch(DailyDate day) {
    const std::string base = LeaderboardClient::endpoint_url(BOARD_FILE);
    if (!LeaderboardClient::_is_enabled() || base.empty()) {
        failed.emit();
        queue_free();
        return;
    }
    auto& request = create_child<engine::HttpRequest>("BoardRequest");
    request.set_timeout(LeaderboardClient::REQUEST_TIMEOUT_SECONDS);
    request.request_completed.connect(*this, [this](engine::HttpResultKind kind, int status, const std::string& body) {
        // A refused body ends as failed, just like a bad status.
        const auto board = kind == engine::HttpResultKind::success && status == 200 ? parse_daily_board(body)
                                                                                      : std::nullopt;
        if (board) loaded.emit(*board);
        else failed.emit();
        queue_free();
    });
    // Encoding stops a character such as & in the id from splitting the query.
    const std::string url = base + "?date=" + day.text() + "&client_id=" + url_component(LeaderboardClient::get_client_id());
    if (request.request(url) != engine::HttpError::none) {
        failed.emit();
        queue_free();
    }
}

}  // namespace skyrend
