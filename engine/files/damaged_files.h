#pragma once
// Save files that failed to load are kept, not overwritten: the save that replaces one first
// keeps it beside itself as "NAME.damaged-<unix time>" (the newest few are kept), so a player's
// records can still be mended by hand.
//
//   if (loaded.status == engine::IniLoadStatus::malformed) engine::note_damaged_file(SAVE_PATH);
//   ...the next queue_save of SAVE_PATH keeps the damaged file first, and logs where it went.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace engine {

/// How many damaged copies of one file are kept; older ones are removed.
inline constexpr int MAX_KEPT_DAMAGED_FILES = 3;

/// Notes that the file at the path failed to load (whole or in part): the next save that
/// replaces it keeps it aside first. Any thread.
void note_damaged_file(std::string_view path);

/// True, once, when the file was noted as damaged; the mark goes.
bool take_damaged_mark(const std::filesystem::path& file);

/// Keeps the file beside itself as "NAME.damaged-<unix_time>" (with "-2", "-3"... when that
/// name is taken), removes all but the newest MAX_KEPT_DAMAGED_FILES such copies, and returns
/// the copy's path; nothing when there is no file or no copy could be made.
std::optional<std::filesystem::path> keep_damaged_file(const std::filesystem::path& file, std::int64_t unix_time);

}  // namespace engine
