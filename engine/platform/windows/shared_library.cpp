// Windows: LoadLibraryExW from the executable's own folder and the system folder only, never
// from the current folder or PATH (where a planted DLL of the same name would be run).
#include "engine/platform/shared_library.h"

#include <windows.h>

#include <string>

namespace engine {

namespace {

std::wstring wide_of(const char* text) {
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), length);
    out.pop_back();  // the terminating NUL the count included
    return out;
}

}  // namespace

void* open_shared_library(const SharedLibraryName& name) {
    const std::wstring file = wide_of(name.windows_name);
    if (file.empty()) return nullptr;
    return ::LoadLibraryExW(file.c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* find_symbol(void* library, const char* symbol) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), symbol));
}

}  // namespace engine
