#pragma once
// Where the per-user data folder really lives. On the desktop it is an ordinary folder, and a
// committed write is already on the disk. In the browser the folder is a copy in memory of the
// page's IndexedDB storage (mounted before the game starts, so saves are there from the first
// frame), and each change is copied back to IndexedDB at once, so a closed tab or a reload loses
// nothing already saved.
//
//   engine::persist_saved_files();   // after a file in the save folder was written or deleted
namespace engine {

/// Makes the save folder's latest changes last. Returns at once; in the browser the copy to
/// IndexedDB completes moments later (changes made meanwhile follow in one more copy).
void persist_saved_files();

}  // namespace engine
