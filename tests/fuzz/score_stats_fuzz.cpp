// The battle statistics JSON stored in save://scores.cfg, read back for the best-score screens
// and added up leaf by leaf for the campaign's totals.
// fuzz-options: -max_len=16384
#include <cstdint>
#include <string_view>

#include "engine/files/json_file.h"
#include "game/systems/score_store.h"

using skyrend::ScoreStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto stats = engine::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!stats || !stats->is_object()) return 0;
    nlohmann::json totals = nlohmann::json::object();
    ScoreStore::add_leaf_by_leaf(totals, *stats);
    ScoreStore::add_leaf_by_leaf(totals, *stats);
    for (const auto& [key, value] : stats->items()) (void)ScoreStore::whole_number(value);
    (void)engine::parse_json(engine::to_json_text(totals));
    return 0;
}
