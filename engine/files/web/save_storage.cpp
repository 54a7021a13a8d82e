// The browser's save folder: an IndexedDB-backed folder (IDBFS) that the page mounts and loads
// before main() (app/web/pre.js). Each change starts a copy back to IndexedDB; the page coalesces
// copies so that at most one runs and one more follows it.
#include "engine/files/save_storage.h"

#include <emscripten.h>

namespace engine {

void persist_saved_files() {
    EM_ASM({
        if (Module.skyrendPersistSaves) Module.skyrendPersistSaves();
    });
}

// IndexedDB storage belongs to the page's origin; the browser gives no lock the game could hold
// for the tab's whole life from here, so the folder counts as this tab's own.
SaveFolderLock lock_save_folder(const std::filesystem::path&) { return SaveFolderLock::taken; }

void unlock_save_folder() {}

}  // namespace engine
