#pragma once
// Path texts and the folders they name.
//
//   pack://sprites/turret.png   the pack: the game's packaged assets (the repo's assets/ folder)
//   save://campaign.cfg         the per-user data folder
//   anything else               an ordinary filesystem path, used as it stands
//
//   engine::set_save_dir(temp_dir);                         // tests and --save-dir
//   auto file = engine::resolve_path("save://scores.cfg");  // nothing if it would leave the folder
//   engine::join_resource_path("pack://sfx/", "boom.wav");  // "pack://sfx/boom.wav"
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view PACK_PREFIX = "pack://";
inline constexpr std::string_view SAVE_PREFIX = "save://";

/// Uses `dir` as the pack folder from now on (--pack-dir); an empty path returns to the
/// automatic choice: assets/ beside the executable, else the source tree's assets/.
void set_pack_dir(const std::filesystem::path& dir);

/// The pack folder that pack:// paths name.
std::filesystem::path pack_dir();

/// Uses `dir` as the per-user data folder from now on (--save-dir, tests); an empty path
/// returns to the system's per-user folder for the game.
void set_save_dir(const std::filesystem::path& dir);

/// The per-user data folder that save:// paths name; created when missing.
std::filesystem::path save_dir();
/// Changes whenever `set_pack_dir` or `set_save_dir` is called: caches keyed by game paths
/// (pack://, save://) drop what they hold when it moves.
std::uint64_t path_roots_generation();

/// True when `path` begins with pack://.
bool is_pack_path(std::string_view path);

/// True when `path` begins with save://.
bool is_save_path(std::string_view path);

/// The filesystem path a path text names. For pack:// and save:// paths: nothing (and a
/// warning) when the rest is absolute, holds a NUL byte, or climbs out of its folder with "..".
/// An empty text gives nothing; any other text is used as a plain path.
[[nodiscard]] std::optional<std::filesystem::path> resolve_path(std::string_view path);

/// The resource path rule: a `name` beginning with pack:// or save:// is used unchanged; else an
/// empty `directory` gives `name` unchanged; else `directory` (one trailing "/" dropped), "/" and
/// `name`. An empty `name` gives an empty text.
std::string join_resource_path(std::string_view directory, std::string_view name);

}  // namespace engine
