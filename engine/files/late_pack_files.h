#pragma once
// Pack files that arrive after the start. On the desktop the whole pack is there from the first
// frame. In a browser the page loads only what the main menu needs before the first frame and
// fetches the rest (music, sound effects) right after it, adding each file to pack:// as it
// lands; whoever found a file missing can look again when the count below moves.
//
//   if (engine::late_pack_files_pending() && !engine::file_exists(path)) wait_for(engine::late_pack_file_count());
#include <cstdint>

namespace engine {

/// How many times files have been added to the pack since the start (0 on the desktop).
std::uint64_t late_pack_file_count();

/// True while files of the pack are still on their way (never on the desktop).
bool late_pack_files_pending();

/// The backend's report: files were added (`added`), and whether more are still coming.
void note_late_pack_files(bool added, bool still_pending);

}  // namespace engine
