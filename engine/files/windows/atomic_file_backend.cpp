// Windows: a file being written is held open with a share mode that lets it be renamed but keeps
// anyone else from opening it to delete it; MoveFileExW replaces the target in one step, and
// MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk (NTFS journals the folder's
// entries, so there is no folder to flush).
#include "engine/files/atomic_file_backend.h"

#include <windows.h>

namespace engine::atomic_file {

namespace {

HANDLE handle_of(Handle file) { return reinterpret_cast<HANDLE>(file); }

// Another program (a virus scanner, the search indexer, a reader of the old file) may hold the
// target a moment; the replace is tried again for about a quarter of a second.
constexpr int REPLACE_ATTEMPTS = 25;
constexpr DWORD REPLACE_PAUSE_MS = 10;

bool is_busy(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

Handle create_held(const std::filesystem::path& file) {
    // Shared for reading, and for deletion, which the rename in `replace` needs; an open to write
    // or to delete it alone (the clean-up's) fails while this handle is held.
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? NAME_TAKEN : CANNOT_CREATE;
    }
    return reinterpret_cast<Handle>(h);
}

bool write_and_flush(Handle file, std::string_view text) {
    HANDLE h = handle_of(file);
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t left = text.size() - done;
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(h, text.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return ::FlushFileBuffers(h) != 0;
}

bool replace(Handle, const std::filesystem::path& temp, const std::filesystem::path& target) {
    for (int attempt = 0; attempt < REPLACE_ATTEMPTS; ++attempt) {
        if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        if (!is_busy(::GetLastError())) return false;
        ::Sleep(REPLACE_PAUSE_MS);
    }
    return false;
}

void close(Handle file) {
    if (file >= 0) ::CloseHandle(handle_of(file));
}

void flush_folder(const std::filesystem::path&) {}

bool remove_if_orphan(const std::filesystem::path& file) {
    // Opening it alone (no sharing) fails while a writer holds it; the file goes when this
    // handle closes.
    HANDLE h = ::CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    return ::CloseHandle(h) != 0;
}

}  // namespace engine::atomic_file
