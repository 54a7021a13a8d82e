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

}  // namespace engine

// Called by the page as the files it fetches after the first frame land in pack://.
extern "C" EMSCRIPTEN_KEEPALIVE void skyrend_late_pack_files(int added, int still_pending) {
    engine::note_late_pack_files(added != 0, still_pending != 0);
}
