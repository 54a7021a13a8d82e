// Windows: paths are UTF-16; the engine's UTF-8 texts are converted by the system, strictly.
#include "engine/files/utf8_path.h"

#include <windows.h>

#include <climits>

namespace engine {

std::filesystem::path path_from_utf8(std::string_view text) {
    // The system call takes its length as an int and fails on a length of zero, so both cases end
    // here with an empty path.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(text.size());
    // With no output buffer this call only measures: "Jürgen" is 7 bytes in and 6 UTF-16 units
    // out. The explicit length means no terminator is counted, so `out` is sized exactly.
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), wide);
    return std::filesystem::path(std::move(out));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(wide.size());
    // Measures first, as above; for CP_UTF8 the last two arguments must be null or the call fails.
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace engine
