#include "server/sqlite_wal_buffer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace skyrend::server {

namespace {

// Gathered bytes past this are written at once (a very large transaction), still before any
// commit is published.
constexpr std::size_t MAX_GATHERED_BYTES = 16 * 1024 * 1024;
// The Unix VFS writes at most 128 KiB in one call (it masks larger lengths), so the gathered
// bytes go down in pieces below that.
constexpr std::size_t WRITE_PIECE_BYTES = 64 * 1024;

sqlite3_vfs* base_vfs = nullptr;

// One open file: the base VFS's file right after our header. Only a WAL log gathers writes.
struct BufferedFile {
    sqlite3_file header;       // must come first: SQLite sees a sqlite3_file*
    bool is_log = false;
    sqlite3_int64 start = 0;   // file offset of gathered[0]
    std::vector<char>* gathered = nullptr;
    sqlite3_file* base() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

BufferedFile* as_buffered(sqlite3_file* file) { return reinterpret_cast<BufferedFile*>(file); }

// Writes what is gathered; on failure the bytes are dropped (the transaction fails with them).
int write_gathered(BufferedFile* f) {
    if (f->gathered == nullptr || f->gathered->empty()) return SQLITE_OK;
    std::vector<char>& bytes = *f->gathered;
    int rc = SQLITE_OK;
    for (std::size_t at = 0; at < bytes.size() && rc == SQLITE_OK; at += WRITE_PIECE_BYTES) {
        const std::size_t piece = std::min(WRITE_PIECE_BYTES, bytes.size() - at);
        rc = f->base()->pMethods->xWrite(f->base(), bytes.data() + at, static_cast<int>(piece),
                                         f->start + static_cast<sqlite3_int64>(at));
    }
    bytes.clear();
    return rc;
}

int x_close(sqlite3_file* file) {
    BufferedFile* f = as_buffered(file);
    const int written = write_gathered(f);
    delete f->gathered;
    f->gathered = nullptr;
    const int rc = f->base()->pMethods ? f->base()->pMethods->xClose(f->base()) : SQLITE_OK;
    return written != SQLITE_OK ? written : rc;
}

int x_read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    BufferedFile* f = as_buffered(file);
    if (const int rc = write_gathered(f); rc != SQLITE_OK) return rc;
    return f->base()->pMethods->xRead(f->base(), out, amount, offset);
}

int x_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    BufferedFile* f = as_buffered(file);
    if (!f->is_log) return f->base()->pMethods->xWrite(f->base(), data, amount, offset);
    std::vector<char>& bytes = *f->gathered;
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    const bool inside = !bytes.empty() && offset >= f->start && offset <= f->start + size;
    if (!inside) {
        // Not next to what is gathered (a new transaction, or a rewritten header): start afresh.
        if (const int rc = write_gathered(f); rc != SQLITE_OK) return rc;
        f->start = offset;
    }
    const auto at = static_cast<std::size_t>(offset - f->start);
    if (at + static_cast<std::size_t>(amount) > bytes.size()) bytes.resize(at + static_cast<std::size_t>(amount));
    std::memcpy(bytes.data() + at, data, static_cast<std::size_t>(amount));  // SQLite may rewrite a frame
    return bytes.size() > MAX_GATHERED_BYTES ? write_gathered(f) : SQLITE_OK;
}

int x_truncate(sqlite3_file* file, sqlite3_int64 size) {
    BufferedFile* f = as_buffered(file);
    if (const int rc = write_gathered(f); rc != SQLITE_OK) return rc;
    return f->base()->pMethods->xTruncate(f->base(), size);
}

int x_sync(sqlite3_file* file, int flags) {
    BufferedFile* f = as_buffered(file);
    if (!f->is_log) return f->base()->pMethods->xSync(f->base(), flags);
    // The frames go to the kernel now, before SQLite publishes the commit or copies the log.
    if (write_gathered(f) != SQLITE_OK) return SQLITE_IOERR_FSYNC;
    // A checkpoint asks with SQLITE_SYNC_FULL (checkpoint_fullfsync): the log must be on the
    // disk before its pages overwrite the database file. A commit asks with SQLITE_SYNC_NORMAL:
    // in the kernel's hands is what synchronous = NORMAL promises.
    if ((flags & 0x0F) == SQLITE_SYNC_FULL) return f->base()->pMethods->xSync(f->base(), flags);
    return SQLITE_OK;
}

int x_file_size(sqlite3_file* file, sqlite3_int64* size) {
    BufferedFile* f = as_buffered(file);
    if (const int rc = write_gathered(f); rc != SQLITE_OK) return rc;
    return f->base()->pMethods->xFileSize(f->base(), size);
}

int x_lock(sqlite3_file* file, int level) { return as_buffered(file)->base()->pMethods->xLock(as_buffered(file)->base(), level); }
int x_unlock(sqlite3_file* file, int level) {
    return as_buffered(file)->base()->pMethods->xUnlock(as_buffered(file)->base(), level);
}
int x_check_reserved_lock(sqlite3_file* file, int* out) {
    return as_buffered(file)->base()->pMethods->xCheckReservedLock(as_buffered(file)->base(), out);
}
int x_file_control(sqlite3_file* file, int op, void* arg) {
    BufferedFile* f = as_buffered(file);
    if (const int rc = write_gathered(f); rc != SQLITE_OK) return rc;
    return f->base()->pMethods->xFileControl(f->base(), op, arg);
}
int x_sector_size(sqlite3_file* file) { return as_buffered(file)->base()->pMethods->xSectorSize(as_buffered(file)->base()); }
int x_device_characteristics(sqlite3_file* file) {
    return as_buffered(file)->base()->pMethods->xDeviceCharacteristics(as_buffered(file)->base());
}
int x_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return as_buffered(file)->base()->pMethods->xShmMap(as_buffered(file)->base(), page, size, extend, out);
}
int x_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
    return as_buffered(file)->base()->pMethods->xShmLock(as_buffered(file)->base(), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* file) { as_buffered(file)->base()->pMethods->xShmBarrier(as_buffered(file)->base()); }
int x_shm_unmap(sqlite3_file* file, int delete_flag) {
    return as_buffered(file)->base()->pMethods->xShmUnmap(as_buffered(file)->base(), delete_flag);
}
int x_fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    BufferedFile* f = as_buffered(file);
    if (const int rc = write_gathered(f); rc != SQLITE_OK) return rc;
    return f->base()->pMethods->xFetch(f->base(), offset, amount, out);
}
int x_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return as_buffered(file)->base()->pMethods->xUnfetch(as_buffered(file)->base(), offset, page);
}

// Version 3 methods; the memory-mapped ones are used only for the database file (never a log).
const sqlite3_io_methods BUFFERED_METHODS = {
    3,          x_close,       x_read,      x_write,      x_truncate,   x_sync,
    x_file_size, x_lock,       x_unlock,    x_check_reserved_lock,      x_file_control,
    x_sector_size, x_device_characteristics, x_shm_map,  x_shm_lock,   x_shm_barrier,
    x_shm_unmap, x_fetch,      x_unfetch,
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    BufferedFile* f = as_buffered(file);
    f->header.pMethods = nullptr;
    f->gathered = nullptr;
    const int rc = base_vfs->xOpen(base_vfs, name, f->base(), flags, out_flags);
    if (rc != SQLITE_OK) return rc;  // the base closes what it opened; we hold nothing yet
    f->is_log = (flags & SQLITE_OPEN_WAL) != 0;
    f->start = 0;
    if (f->is_log) {
        f->gathered = new (std::nothrow) std::vector<char>();
        if (f->gathered == nullptr) {
            f->base()->pMethods->xClose(f->base());
            return SQLITE_NOMEM;
        }
    }
    f->header.pMethods = &BUFFERED_METHODS;
    return SQLITE_OK;
}

sqlite3_vfs buffered_vfs{};

}  // namespace

const char* wal_buffer_vfs_name() {
    static const bool registered = [] {
        base_vfs = sqlite3_vfs_find(nullptr);
        if (base_vfs == nullptr || base_vfs->iVersion < 2) return false;
        buffered_vfs = *base_vfs;  // every other call goes straight to the base
        buffered_vfs.iVersion = 2;  // no system-call overrides through us
        buffered_vfs.szOsFile = static_cast<int>(sizeof(BufferedFile)) + base_vfs->szOsFile;
        buffered_vfs.pNext = nullptr;
        buffered_vfs.zName = "skyrend-wal-buffer";
        buffered_vfs.xOpen = x_open;
        // Each call passes our vfs; the base's own functions want theirs.
        buffered_vfs.xDelete = [](sqlite3_vfs*, const char* n, int s) { return base_vfs->xDelete(base_vfs, n, s); };
        buffered_vfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* o) { return base_vfs->xAccess(base_vfs, n, f, o); };
        buffered_vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int s, char* o) {
            return base_vfs->xFullPathname(base_vfs, n, s, o);
        };
        buffered_vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return base_vfs->xDlOpen(base_vfs, n); };
        buffered_vfs.xDlError = [](sqlite3_vfs*, int s, char* o) { base_vfs->xDlError(base_vfs, s, o); };
        buffered_vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return base_vfs->xDlSym(base_vfs, h, s); };
        buffered_vfs.xDlClose = [](sqlite3_vfs*, void* h) { base_vfs->xDlClose(base_vfs, h); };
        buffered_vfs.xRandomness = [](sqlite3_vfs*, int n, char* o) { return base_vfs->xRandomness(base_vfs, n, o); };
        buffered_vfs.xSleep = [](sqlite3_vfs*, int us) { return base_vfs->xSleep(base_vfs, us); };
        buffered_vfs.xCurrentTime = [](sqlite3_vfs*, double* o) { return base_vfs->xCurrentTime(base_vfs, o); };
        buffered_vfs.xGetLastError = [](sqlite3_vfs*, int n, char* o) { return base_vfs->xGetLastError(base_vfs, n, o); };
        buffered_vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* o) {
            return base_vfs->xCurrentTimeInt64(base_vfs, o);
        };
        buffered_vfs.xSetSystemCall = nullptr;
        buffered_vfs.xGetSystemCall = nullptr;
        buffered_vfs.xNextSystemCall = nullptr;
        return sqlite3_vfs_register(&buffered_vfs, 0) == SQLITE_OK;
    }();
    return registered ? "skyrend-wal-buffer" : nullptr;
}

}  // namespace skyrend::server
