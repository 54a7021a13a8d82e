#pragma once
// A pack made of the shipped assets (linked, or copied where links cannot be made) with game.ini changed so that a
// battle lasts only a few seconds: for runs of the real game that must win battle after battle.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace skyrend_test {

/// Makes `link` show the folder `target`: a symbolic link, or where the system makes none (Windows
/// without the right to), a copy.
inline void link_or_copy_folder(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    std::filesystem::create_directory_symlink(target, link, error);
    if (error) std::filesystem::copy(target, link, std::filesystem::copy_options::recursive, error);
}

/// Fills `folder` with links to every asset folder of `source` and a copy of its game.ini whose
/// `location_duration_seconds` is `battle_seconds`; false when game.ini has no such key.
inline bool make_short_battle_pack(const std::filesystem::path& source, const std::filesystem::path& folder,
                                   double battle_seconds) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(source, error))
        if (entry.is_directory()) link_or_copy_folder(entry.path(), folder / entry.path().filename());
    std::ifstream in(source / "game.ini", std::ios::binary);
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string key = "location_duration_seconds = ";
    const std::size_t at = ini.find(key);
    if (at == std::string::npos) return false;
    ini.replace(at, ini.find('\n', at) - at, key + std::to_string(battle_seconds));
    std::ofstream(folder / "game.ini", std::ios::binary) << ini;
    return true;
}

}  // namespace skyrend_test
