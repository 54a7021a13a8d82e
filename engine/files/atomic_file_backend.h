#pragma once
// What an atomic write asks of the system it runs on (engine/files/native: POSIX descriptors,
// flock and rename; engine/files/windows: file handles, share modes and MoveFileExW). Internal
// to engine/files (file_io.cpp).
//
//   auto held = atomic_file::create_held(temp);             // a new file only, held until closed
//   atomic_file::write_and_flush(held, text);               // on the disk before the rename
//   atomic_file::replace(held, temp, target);               // in one step: old file or new, whole
//   atomic_file::close(held);
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace engine::atomic_file {

/// An open temporary file: a descriptor, or a Windows handle, as a number.
using Handle = std::intptr_t;
/// `create_held` found a file of that name already there: try another name.
inline constexpr Handle NAME_TAKEN = -1;
/// `create_held` could not make the file at all (no folder, no right, disk full): give up.
inline constexpr Handle CANNOT_CREATE = -2;

/// Creates `file`, never opening one that exists, and holds it so that the start-up clean-up
/// (`remove_if_orphan`) leaves it alone until it is closed. A handle, or one of the two above.
Handle create_held(const std::filesystem::path& file);

/// Writes all of `text` to the held file and flushes it to the disk.
[[nodiscard]] bool write_and_flush(Handle file, std::string_view text);

/// Puts the held file `temp` in the place of `target` in one step (replacing any file there) and
/// makes the rename last; the handle stays the caller's to close.
[[nodiscard]] bool replace(Handle file, const std::filesystem::path& temp, const std::filesystem::path& target);

/// Lets go of a held file (a negative handle is ignored).
void close(Handle file);

/// Flushes the folder's entries (renames, removals) to the disk where the system needs it; best effort.
void flush_folder(const std::filesystem::path& folder);

/// Deletes the temporary file `file` when no running writer holds it; true when it was deleted.
bool remove_if_orphan(const std::filesystem::path& file);

}  // namespace engine::atomic_file
