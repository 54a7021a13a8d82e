// The INI reader and writer (game.ini, every save file, the service's server.ini): any bytes give
// a file or an error, and whatever reads writes back to a text that reads back the same; read as
// texts (server.ini), what reads writes back to a text that reads the same typed too.
// fuzz-link: engine_files
// fuzz-options: -max_len=4096
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/files/ini.h"

namespace {

void check_texts(std::string_view text) {
    const auto parsed = engine::parse_ini(text, engine::IniValues::texts);
    if (!parsed) return;
    const std::string written = engine::format_ini(*parsed.file);
    for (const engine::IniValues values : {engine::IniValues::texts, engine::IniValues::typed}) {
        const auto again = engine::parse_ini(written, values);
        if (!again || engine::format_ini(*again.file) != written) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_texts(text);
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
