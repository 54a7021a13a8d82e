// The INI reader and writer (game.ini and every save file): any bytes give a file or an error,
// and whatever reads writes back to a text that reads back the same.
// fuzz-link: engine_files
// fuzz-options: -max_len=4096
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/files/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = engine::parse_ini(text);
    if (!parsed) return 0;
    for (const auto& section : parsed.file->sections()) {
        for (const auto& [key, value] : section.entries()) {
            (void)engine::ini_to_int(value, 0);
            (void)engine::ini_to_real(value, 0.0);
            (void)engine::ini_to_bool(value, false);
            (void)engine::ini_to_color(value, {});
        }
    }
    const std::string written = engine::format_ini(*parsed.file);
    const auto again = engine::parse_ini(written);
    if (!again || engine::format_ini(*again.file) != written) std::abort();
    for (const auto& section : parsed.file->sections())
        for (const auto& [key, value] : section.entries())
            if (const auto* back = again.file->find(section.name(), key); back == nullptr || !(*back == value)) std::abort();
    return 0;
}
