// The desktop's save folder is on the disk: a committed write is already flushed there. The
// folder belongs to one running copy through a lock on a file in it (flock; LockFileEx on
// Windows), which the system lets go when the process ends, however it ends.
#include "engine/files/save_storage.h"

#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace engine {

void persist_saved_files() {}

namespace {

struct HeldLock {
    std::mutex mutex;
    std::filesystem::path folder;
#if defined(_WIN32)
    HANDLE handle = nullptr;
#else
    int fd = -1;
#endif
};

HeldLock& held() {
    static HeldLock h;
    return h;
}

}  // namespace

#if !defined(_WIN32)

SaveFolderLock lock_save_folder(const std::filesystem::path& folder) {
    HeldLock& h = held();
    std::lock_guard lock(h.mutex);
    std::error_code error;
    const std::filesystem::path normal = std::filesystem::weakly_canonical(folder, error);
    const std::filesystem::path wanted = error ? folder : normal;
    if (h.fd >= 0 && h.folder == wanted) return SaveFolderLock::taken;
    const std::filesystem::path file = wanted / SAVE_FOLDER_LOCK_NAME;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return SaveFolderLock::unavailable;
    int result = 0;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (result != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? SaveFolderLock::held_elsewhere : SaveFolderLock::unavailable;
    }
    if (h.fd >= 0) ::close(h.fd);  // a copy moves to another folder: the old one goes
    h.fd = fd;
    h.folder = wanted;
    return SaveFolderLock::taken;
}

void unlock_save_folder() {
    HeldLock& h = held();
    std::lock_guard lock(h.mutex);
    if (h.fd >= 0) ::close(h.fd);  // closing the descriptor lets the lock go
    h.fd = -1;
    h.folder.clear();
}

#else

// Windows: an exclusive byte-range lock on the lock file, let go when the handle closes (and when
// the process ends).
SaveFolderLock lock_save_folder(const std::filesystem::path& folder) {
    HeldLock& h = held();
    std::lock_guard lock(h.mutex);
    std::error_code error;
    const std::filesystem::path normal = std::filesystem::weakly_canonical(folder, error);
    const std::filesystem::path wanted = error ? folder : normal;
    if (h.handle != nullptr && h.folder == wanted) return SaveFolderLock::taken;
    const std::filesystem::path file = wanted / SAVE_FOLDER_LOCK_NAME;
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return SaveFolderLock::unavailable;
    OVERLAPPED at{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const bool busy = ::GetLastError() == ERROR_LOCK_VIOLATION;
        ::CloseHandle(handle);
        return busy ? SaveFolderLock::held_elsewhere : SaveFolderLock::unavailable;
    }
    if (h.handle != nullptr) ::CloseHandle(h.handle);
    h.handle = handle;
    h.folder = wanted;
    return SaveFolderLock::taken;
}

void unlock_save_folder() {
    HeldLock& h = held();
    std::lock_guard lock(h.mutex);
    if (h.handle != nullptr) ::CloseHandle(h.handle);
    h.handle = nullptr;
    h.folder.clear();
}

#endif

}  // namespace engine
