// The input script of headless end-to-end runs: any text gives events or an error with its line.
// fuzz-link: engine_input
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "engine/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = engine::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* error = std::get_if<engine::InputScriptError>(&result)) {
        if (error->line < 1) std::abort();
        return 0;
    }
    engine::InputScriptPlayer player(std::get<std::vector<engine::ScriptedEvent>>(result));
    for (std::uint64_t frame = 1; frame < 64 && !player.finished(); ++frame) (void)player.take(frame);
    return 0;
}
