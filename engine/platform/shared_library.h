#pragma once
// Libraries opened at run time, the first time they are needed (libcurl, SDL_image): dlopen on
// Linux, LoadLibraryW on Windows. Opened libraries are never closed: what they hand out lives
// until the process ends.
//
//   constexpr engine::SharedLibraryName CURL{"libcurl.so.4", "libcurl.dll"};
//   if (void* lib = engine::open_shared_library(CURL)) slot = engine::find_symbol(lib, "curl_easy_init");
namespace engine {

/// One library's file name on each desktop system.
struct SharedLibraryName {
    const char* linux_name;    ///< the run-time name of the ABI the headers describe ("libcurl.so.4")
    const char* windows_name;  ///< the DLL, found beside the executable first ("libcurl.dll")
};

/// The library, loaded (once per process by the system); null when it cannot be had.
[[nodiscard]] void* open_shared_library(const SharedLibraryName& name);

/// The address of `symbol` in a library `open_shared_library` gave; null when it has none.
[[nodiscard]] void* find_symbol(void* library, const char* symbol);

}  // namespace engine
