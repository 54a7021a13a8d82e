// Loading and saving typed INI files by path text, and the colour conversion.
#include "engine/files/ini.h"

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/paths.h"

namespace engine {

Color ini_to_color(const IniValue& value, const Color& fallback) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return fallback;
    return Color::from_hex(ini_trim(*text)).value_or(fallback);
}

IniLoadResult load_ini_file(std::string_view path) {
    IniLoadResult result;
    const auto text = read_text_file(path);
    if (!text) {
        result.status = file_exists(path) ? IniLoadStatus::unreadable : IniLoadStatus::missing;
        return result;
    }
    IniParseResult parsed = parse_ini(*text);
    for (const IniError& skipped : parsed.skipped)
        log_warning("Ignored a value in " + std::string(path) + " line " + std::to_string(skipped.line) + ": " +
                    skipped.message + ".");
    // The next save of the file would lose the dropped value for good: the file as it stands is
    // kept aside first, as a damaged one is. (The pack is never written.)
    if (!parsed.skipped.empty() && !is_pack_path(path)) note_damaged_file(path);
    if (!parsed) {
        result.status = IniLoadStatus::malformed;
        result.error = std::move(parsed.error);
        return result;
    }
    result.status = IniLoadStatus::ok;
    result.file = std::move(parsed.file);
    return result;
}

bool save_ini_file(std::string_view path, const IniFile& file) {
    return write_text_file(path, format_ini(file));
}

}  // namespace engine
