#pragma once
// The typed INI files of game.ini and every save file, loaded and saved by path text (the text
// format itself is engine/ini/ini_text.h).
//
//   auto loaded = engine::load_ini_file("save://campaign.cfg");
//   if (!loaded) return;                      // loaded.status says why: missing, unreadable, malformed
//   loaded.file->set("profile", "player_name", std::string("Ada"));
//   if (!engine::save_ini_file("save://campaign.cfg", loaded.file)) ...
#include <optional>
#include <string_view>

#include "engine/ini/ini_text.h"
#include "engine/math/color.h"

namespace engine {

/// A "#rrggbb" (or "#rrggbbaa") text as a colour; fallback for anything else.
Color ini_to_color(const IniValue& value, const Color& fallback);

enum class IniLoadStatus { ok, missing, unreadable, malformed };

/// The outcome of loading a file: `file` is set only for `IniLoadStatus::ok`.
struct [[nodiscard]] IniLoadResult {
    IniLoadStatus status = IniLoadStatus::missing;
    std::optional<IniFile> file;
    IniError error;  // for `malformed`
    explicit operator bool() const { return status == IniLoadStatus::ok; }
};

/// Reads and parses the file at a path text (pack://, save:// or plain); each skipped value is
/// logged as a warning with its line, and a file outside the pack that lost one is marked to be
/// kept aside (damaged_files.h) before its next save replaces it.
IniLoadResult load_ini_file(std::string_view path);

/// Writes the file atomically; false when it cannot be written.
[[nodiscard]] bool save_ini_file(std::string_view path, const IniFile& file);

}  // namespace engine
