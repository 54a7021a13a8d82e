// The leaderboard service's answers to a table fetch and to a score submission: only an accepted
// answer (2xx, a JSON object with ok: true) counts, whatever the body holds. The first byte picks
// the HTTP status and outcome; the rest is the body.
// fuzz-options: -max_len=16384
#include <cstdint>
#include <string_view>

#include "engine/files/json_file.h"
#include "game/systems/leaderboard_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int status = data[0] < 200 ? 200 : 100 + data[0];
    const auto kind = data[0] == 255 ? engine::HttpResultKind::timeout : engine::HttpResultKind::success;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto answer = skyrend::accepted_service_answer(kind, status, body);
    if (!answer) return 0;
    // What the map reads of a table: the global best and one entry per level.
    if (const auto levels = answer->find("levels"); levels != answer->end() && levels->is_array())
        for (const auto& entry : *levels)
            if (entry.is_object()) (void)entry.value("level_id", nlohmann::json()).dump();
    (void)engine::to_json_text(*answer);
    return 0;
}
