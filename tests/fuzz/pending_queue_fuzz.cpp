// save://pending_scores.json as the leaderboard client reads it at start: whatever the file holds,
// the queue is what could be read, and saving it writes a file that reads back whole.
// fuzz-link: engine_files
// fuzz-options: -max_len=16384
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/files/json_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = engine::read_json_array_elements(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const std::string written = engine::to_json_text(nlohmann::json(read->elements));
    const auto again = engine::read_json_array_elements(written);
    if (!again || again->damaged || again->elements.size() != read->elements.size()) std::abort();
    return 0;
}
