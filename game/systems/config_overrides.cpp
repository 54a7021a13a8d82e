#include "game/systems/config_overrides.h"

#include "game/systems/game_config.h"

namespace skyrend {

engine::IniFile collect_config_overrides(const engine::IniFile& file, const std::vector<std::string>& section_names,
                                         std::vector<std::string>* skipped) {
    engine::IniFile table;
    for (const std::string& name : section_names) {
        const engine::IniSection* section = file.section(name);
        if (section == nullptr) continue;
        for (const auto& [entry, value] : section->entries()) {
            const std::size_t dot = entry.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == entry.size()) {
                if (skipped != nullptr) skipped->push_back("[" + name + "] " + entry);
                continue;
            }
            table.set(std::string_view(entry).substr(0, dot), std::string_view(entry).substr(dot + 1), value);
        }
    }
    return table;
}

ScopedConfigOverrides::ScopedConfigOverrides(std::vector<std::string> section_names)
    : token_(GameConfig::set_override_sections(std::move(section_names))) {}

ScopedConfigOverrides::~ScopedConfigOverrides() { GameConfig::clear_override_sections(token_); }

}  // namespace skyrend
