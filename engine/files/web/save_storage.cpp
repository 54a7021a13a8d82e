// The browser's save folder: an IndexedDB-backed folder (IDBFS) that the page mounts and loads
// before main() (app/web/pre.js). Each change starts a copy back to IndexedDB; the page coalesces
// copies so that at most one runs and one more follows it.
#include "engine/files/save_storage.h"

#include "engine/files/late_pack_files.h"

#include <emscripten.h>

namespace engine {

void persist_saved_files() {
    EM_ASM({
        if (Module.skyrendPersistSaves) Module.skyrendPersistSaves();
    });
}

// IndexedDB storage belongs to the page's origin, shared by all its tabs: the page takes a Web
// Lock for the tab's life before main() (app/web/pre.js) and says here whether another tab has it.
SaveFolderLock lock_save_folder(const std::filesystem::path&) {
    const int held_elsewhere = EM_ASM_INT({ return Module.skyrendSavesHeldElsewhere ? 1 : 0; });
    return held_elsewhere ? SaveFolderLock::held_elsewhere : SaveFolderLock::taken;
}

void unlock_save_folder() {}

}  // namespace engine

// Called by the page as the files it fetches after the first frame land in pack://.
extern "C" EMSCRIPTEN_KEEPALIVE void skyrend_late_pack_files(int added, int still_pending) {
    engine::note_late_pack_files(added != 0, still_pending != 0);
}
