#pragma once
// Where the per-user data folder really lives. On the desktop it is an ordinary folder, and a
// committed write is already on the disk. In the browser the folder is a copy in memory of the
// page's IndexedDB storage (mounted before the game starts, so saves are there from the first
// frame), and each change is copied back to IndexedDB at once, so a closed tab or a reload loses
// nothing already saved.
//
//   engine::persist_saved_files();   // after a file in the save folder was written or deleted
//   if (engine::lock_save_folder(dir) == engine::SaveFolderLock::held_elsewhere) ...  // at start-up
//
// One running copy of the game owns a save folder: two would each overwrite what the other saved.
#include <filesystem>
#include <string_view>

namespace engine {

/// The lock file a running copy of the game holds in its save folder.
inline constexpr std::string_view SAVE_FOLDER_LOCK_NAME = "skyrend.lock";

enum class SaveFolderLock {
    taken,           ///< this copy owns the folder until it ends (or `unlock_save_folder`)
    held_elsewhere,  ///< another running copy owns it: this one must not write there
    unavailable,     ///< no lock can be taken there (no such folder, a read-only one): saves will say so
};

/// Takes the save folder for this process. A copy that ends, however it ends (a kill too), lets
/// it go. Taking the folder this process already holds again answers `taken`. In the browser the
/// page took a lock for its tab before main(); this says whether it got it.
SaveFolderLock lock_save_folder(const std::filesystem::path& folder);

/// Lets the folder go (the application ending; tests).
void unlock_save_folder();


/// Makes the save folder's latest changes last. Returns at once; in the browser the copy to
/// IndexedDB completes moments later (changes made meanwhile follow in one more copy).
void persist_saved_files();

}  // namespace engine
