// POSIX: an exclusive creation and an flock mark a file being written; rename(2) replaces the
// target in one step and an fsync of the folder makes it last.
#include "engine/files/atomic_file_backend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace engine::atomic_file {

Handle create_held(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? NAME_TAKEN : CANNOT_CREATE;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) break;
    }
    // A clean-up that took the file between open and lock has unlinked it: start again.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_nlink == 0) {
        ::close(fd);
        return NAME_TAKEN;
    }
    return fd;
}

bool write_and_flush(Handle file, std::string_view text) {
    const int fd = static_cast<int>(file);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

bool replace(Handle, const std::filesystem::path& temp, const std::filesystem::path& target) {
    // Renamed while still locked, so no clean-up can take the file between write and rename.
    if (std::rename(temp.c_str(), target.c_str()) != 0) return false;
    flush_folder(target.parent_path());
    return true;
}

void close(Handle file) {
    if (file >= 0) ::close(static_cast<int>(file));
}

void flush_folder(const std::filesystem::path& folder) {
    // Best effort: not every filesystem lets a folder be flushed.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool remove_if_orphan(const std::filesystem::path& file) {
    // A writer holds its temporary file locked until the rename; a free one is an orphan.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool orphan = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = orphan && ::unlink(file.c_str()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace engine::atomic_file
