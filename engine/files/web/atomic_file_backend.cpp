// The browser's file system (emscripten's, under the page's IndexedDB copy) speaks POSIX: the
// desktop's atomic writes serve there as they are.
#include "engine/files/native/atomic_file_backend.cpp"  // NOLINT(bugprone-suspicious-include)
