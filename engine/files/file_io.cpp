/*
 * Reads whole files and replaces them through a temporary file and a rename. Text reads, existence
 * checks and modification times ask the save queue before the disk, so a waiting save already
 * counts. A write is staged first (folders made, temporary file created, filled and flushed) and
 * then committed by renaming it over the target. StagedFile owns the temporary file and its open
 * handle between those steps and removes both unless the commit succeeds. The fault hook is shared
 * by all writing threads behind a mutex.
 */
#include "engine/files/file_io.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <system_error>

#include "engine/files/atomic_file_backend.h"
#include "engine/files/paths.h"
#include "engine/files/utf8_path.h"
#include "engine/files/save_queue.h"
#include "engine/files/save_storage.h"
#include "engine/platform/platform.h"


namespace engine {

namespace {

template <typename Container>
std::optional<Container> read_whole(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return std::nullopt;
    std::error_code error;
    // Refuses folders before opening, since some systems let a stream open one. An empty file
    // passes and gives an empty container, which differs from nothing.
    if (!std::filesystem::is_regular_file(*file, error)) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    Container data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// A name no other process (or earlier life of this one) can have made: a PID namespace hands
// the same process id to every start, so the id alone is no proof of uniqueness.
std::string random_suffix() {
    static std::atomic<std::uint64_t> counter{0};
    // Drawn once per process; afterwards only the counter changes, and being atomic it never gives
    // two threads the same value.
    static const std::uint64_t process_salt = [] {
        std::random_device device;
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now;
    }();
    // splitmix64 of salt and counter: distinct for every call of this process.
    std::uint64_t z = process_salt + 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1);
    // Each mixing step can be undone (xor-shifts and odd multipliers), so two different counter
    // values cannot end in the same name.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Sixteen hex digits and the terminating zero. The digits are lower case, as is_temp_file_name
    // requires; upper case would hide these files from the clean-up.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(z));
    return text;
}

std::filesystem::path temp_name_for(const std::filesystem::path& target) {
    // Appended to the full target path, so the temporary file lies in the same folder and the
    // rename need not cross filesystems.
    std::filesystem::path temp = target;
    temp += std::string(TEMP_FILE_MARKER) + random_suffix();
    return temp;
}

// True for the names of temporary files this module makes (and made before: ".tmp-<pid>-<n>").
bool is_temp_file_name(std::string_view name) {
    // The last marker counts, and something must stand before it. "a.cfg.tmp-12-3" is accepted,
    // "a.tmp-notes" fails at the "n", and a bare ".tmp-12" is refused because it names no target.
    const std::size_t marker = name.rfind(TEMP_FILE_MARKER);
    if (marker == std::string_view::npos || marker == 0) return false;
    const std::string_view suffix = name.substr(marker + TEMP_FILE_MARKER.size());
    if (suffix.empty()) return false;
    for (const char c : suffix) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (!hex && c != '-') return false;
    }
    return true;
}

constexpr int STAGE_ATTEMPTS = 8;

struct FaultHook {
    std::mutex mutex;
    WriteFaultHook hook;
};

FaultHook& fault_hook() {
    static FaultHook h;
    return h;
}

bool write_fault_for(const std::filesystem::path& target, WriteStep step) {
    FaultHook& h = fault_hook();
    // The lock is held while the hook runs, so a hook must not call set_write_fault_hook: the
    // mutex is not recursive and the thread would block on itself.
    std::lock_guard lock(h.mutex);
    return h.hook && h.hook(normal_file_path(target), step);
}

}  // namespace

void set_write_fault_hook(WriteFaultHook hook) {
    FaultHook& h = fault_hook();
    std::lock_guard lock(h.mutex);
    h.hook = std::move(hook);
}

void flush_folder(const std::filesystem::path& folder) { atomic_file::flush_folder(folder); }

int remove_stale_temp_files(const std::filesystem::path& folder) {
    std::error_code error;
    int removed = 0;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::filesystem::path& file = it->path();
        if (!is_temp_file_name(path_to_utf8(file.filename())) || !it->is_regular_file(error)) continue;
        if (atomic_file::remove_if_orphan(file)) ++removed;
    }
    if (removed > 0) flush_folder(folder);
    return removed;
}

// Works on the spelling alone, so the file need not exist and symbolic links are not followed:
// "/s/./a/../b.cfg" becomes "/s/b.cfg". If no absolute path can be made, the given one is
// normalised as it is.
std::filesystem::path normal_file_path(const std::filesystem::path& file) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).lexically_normal();
}

// The queue's answer has two layers. An empty outer value means nothing is queued and the disk is
// read; an empty inner one means the queued state is "no file", and that is returned without
// looking at the disk.
std::optional<std::string> read_text_file(std::string_view path) {
    // A save still on its way to the disk is what a reader must see.
    if (const auto file = resolve_path(path))
        if (auto queued = queued_file_state(*file)) return std::move(*queued);
    return read_whole<std::string>(path);
}

std::optional<std::vector<std::uint8_t>> read_binary_file(std::string_view path) {
    const auto text = read_whole<std::string>(path);
    if (!text) return std::nullopt;
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

bool write_text_file(std::string_view path, std::string_view text) {
    auto staged = StagedFile::stage(path, text);
    return staged && staged->commit();
}

bool file_exists(std::string_view path) {
    const auto file = resolve_path(path);
    if (file)
        if (const auto queued = queued_file_state(*file)) return queued->has_value();
    std::error_code error;
    return file && std::filesystem::exists(*file, error);
}

bool remove_file(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return false;
    std::error_code error;
    const bool removed = std::filesystem::remove(*file, error);
    if (removed) persist_saved_files();
    // Looks again instead of using the result of remove, which is also false when there was
    // nothing to delete. The order matters: exists sets the error that is tested after it.
    return !std::filesystem::exists(*file, error) && !error;
}

namespace {

// A file time in whole seconds since 1970. A file clock without to_sys (emscripten's libc++)
// already counts from 1970, as its system clock does.
template <class Clock, class Duration>
std::int64_t unix_seconds_of(std::chrono::time_point<Clock, Duration> stamp) {
    // Rounds down, not towards zero, so a stamp half a second before 1970 gives -1 and not 0.
    if constexpr (requires { Clock::to_sys(stamp); }) {
        return std::chrono::floor<std::chrono::seconds>(Clock::to_sys(stamp)).time_since_epoch().count();
    } else {
        return std::chrono::floor<std::chrono::seconds>(stamp.time_since_epoch()).count();
    }
}

}  // namespace

std::optional<std::int64_t> modification_time(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return std::nullopt;
    if (const auto queued = queued_file_state(*file)) {
        if (!queued->has_value()) return std::nullopt;
        return unix_time_seconds();  // it is being written now
    }
    return file_modification_time(*file);
}

std::optional<std::int64_t> file_modification_time(const std::filesystem::path& file) {
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return unix_seconds_of(stamp);
}

// ---------------------------------------------------------------------------------------------
// StagedFile
// ---------------------------------------------------------------------------------------------

std::optional<StagedFile> StagedFile::stage(std::string_view path, std::string_view text) {
    const auto target = resolve_path(path);
    // A path ending in a separator has no file name and cannot be a target.
    if (!target || target->filename().empty()) return std::nullopt;
    std::error_code error;
    if (target->has_parent_path()) {
        // The missing folders are listed before they are made, as afterwards they could not be
        // told from old ones. For "saves/a/b/x.cfg" with only "saves" present, the list is
        // "saves/a/b", "saves/a", and the folders flushed are their parents, "saves/a" and
        // "saves". The walk ends at the root, which is its own parent.
        std::vector<std::filesystem::path> created;
        for (auto folder = target->parent_path(); !folder.empty() && folder != folder.parent_path() &&
                                                  !std::filesystem::exists(folder, error);
             folder = folder.parent_path())
            created.push_back(folder);
        std::filesystem::create_directories(target->parent_path(), error);
        // The new folders' own entries, so the file is found after a power cut too.
        for (const auto& folder : created) flush_folder(folder.parent_path());
    }
    if (std::filesystem::is_directory(*target, error)) return std::nullopt;
    for (int attempt = 0; attempt < STAGE_ATTEMPTS; ++attempt) {
        std::filesystem::path temp = temp_name_for(*target);
        const atomic_file::Handle held = atomic_file::create_held(temp);
        // A taken name is the one case that earns another try with a new suffix; every other
        // outcome ends the loop.
        if (held == atomic_file::NAME_TAKEN) continue;
        if (held < 0) return std::nullopt;
        // A write that failed, or a fault a test injects (as a full disk): no second try.
        if (atomic_file::write_and_flush(held, text) && !write_fault_for(*target, WriteStep::write))
            return StagedFile(std::move(temp), *target, held);
        atomic_file::close(held);
        std::filesystem::remove(temp, error);
        return std::nullopt;
    }
    return std::nullopt;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_path_(std::move(other.temp_path_)), target_path_(std::move(other.target_path_)), fd_(other.fd_) {
    // The source is left with no path and no handle, so its destructor neither deletes the file
    // nor closes the handle now owned here.
    other.temp_path_.clear();
    other.fd_ = -1;
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        // Drops this object's own uncommitted file first; overwriting the members would leave it
        // on disk with its handle open.
        discard();
        temp_path_ = std::move(other.temp_path_);
        target_path_ = std::move(other.target_path_);
        fd_ = other.fd_;
        other.temp_path_.clear();
        other.fd_ = -1;
    }
    return *this;
}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::commit() {
    // An empty path means already committed, discarded or moved from, so a second commit answers
    // false and touches nothing.
    if (temp_path_.empty()) return false;
    // Replaced while still held, so no clean-up can take the file between write and rename.
    if (write_fault_for(target_path_, WriteStep::replace) || !atomic_file::replace(fd_, temp_path_, target_path_)) {
        discard();
        return false;
    }
    // Cleared once the rename is done, so that the destructor finds nothing to remove.
    temp_path_.clear();
    atomic_file::close(fd_);
    fd_ = -1;
    persist_saved_files();
    return true;
}

// May run repeatedly: the path is emptied and the handle set to -1, which close ignores. A failed
// removal is not reported; a file left that way can still be recognised by
// remove_stale_temp_files.
void StagedFile::discard() {
    if (!temp_path_.empty()) {
        std::error_code error;
        std::filesystem::remove(temp_path_, error);
        temp_path_.clear();
    }
    atomic_file::close(fd_);
    fd_ = -1;
}

}  // namespace engine
