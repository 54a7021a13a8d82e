#include "engine/files/late_pack_files.h"

namespace engine {

namespace {

std::uint64_t g_count = 0;
#if defined(__EMSCRIPTEN__)
bool g_pending = true;  // the page fetches the rest of the pack after the first frame
#else
bool g_pending = false;
#endif

}  // namespace

std::uint64_t late_pack_file_count() { return g_count; }

bool late_pack_files_pending() { return g_pending; }

void note_late_pack_files(bool added, bool still_pending) {
    if (added) ++g_count;
    g_pending = still_pending;
}

}  // namespace engine
