/*
 * Keeps dated copies of files that failed to load and prunes the older ones. A path is marked in a
 * set guarded by a mutex, the mark is taken once, and a separate step makes the copy beside the
 * file. The mark and the copy do not call each other: a caller takes the mark, then keeps the file
 * before replacing it. The marks live in memory, so they end with the process, while the copies
 * are found again by their names on disk.
 */
#include "engine/files/damaged_files.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/files/file_io.h"
#include "engine/files/paths.h"

namespace engine {

namespace {

constexpr std::string_view DAMAGED_MARKER = ".damaged-";

struct DamagedMarks {
    std::mutex mutex;
    std::set<std::filesystem::path> files;
};

// Built on the first call, which C++ makes safe even when several threads arrive together.
DamagedMarks& marks() {
    static DamagedMarks m;
    return m;
}

// The copies of `file` already kept, oldest first: (time, sequence number, path).
std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::filesystem::path>> kept_copies(
    const std::filesystem::path& file) {
    std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::filesystem::path>> copies;
    const std::string prefix = file.filename().string() + std::string(DAMAGED_MARKER);
    std::error_code error;
    std::filesystem::directory_iterator it(file.parent_path(), error);
    if (error) return copies;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        // The sequence starts at 1 because the first copy of a second has no suffix:
        // "a.cfg.damaged-100" reads as (100, 1) and "a.cfg.damaged-100-2" as (100, 2). Names with
        // anything else after the marker are skipped, so they are never pruned.
        std::int64_t when = 0, sequence = 1;
        auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), when);
        if (parsed.ec != std::errc()) continue;
        if (parsed.ptr != rest.data() + rest.size()) {
            if (*parsed.ptr != '-') continue;
            const auto seq = std::from_chars(parsed.ptr + 1, rest.data() + rest.size(), sequence);
            if (seq.ec != std::errc() || seq.ptr != rest.data() + rest.size()) continue;
        }
        copies.push_back({{when, sequence}, it->path()});
    }
    // Sorts by number, not by name: as text, "-10" would come before "-2".
    std::sort(copies.begin(), copies.end());
    return copies;
}

// A second name for the same bytes where the filesystem allows it, else a copy.
bool keep_as(const std::filesystem::path& file, const std::filesystem::path& copy) {
    std::error_code error;
    // A link is enough because a write renames a new file over the target and leaves the old bytes
    // alone. Writing the target in place would change the kept copy too.
    std::filesystem::create_hard_link(file, copy, error);
    if (!error) return true;
    error.clear();
    return std::filesystem::copy_file(file, copy, std::filesystem::copy_options::none, error) && !error;
}

}  // namespace

void note_damaged_file(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return;
    std::lock_guard lock(marks().mutex);
    // Stored in the normal spelling that take_damaged_mark also looks up, so a relative and an
    // absolute path to one file match.
    marks().files.insert(normal_file_path(*file));
}

bool take_damaged_mark(const std::filesystem::path& file) {
    std::lock_guard lock(marks().mutex);
    return marks().files.erase(normal_file_path(file)) > 0;
}

std::optional<std::filesystem::path> keep_damaged_file(const std::filesystem::path& file, std::int64_t unix_time) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::filesystem::path copy;
    for (int sequence = 1; sequence <= 100; ++sequence) {
        std::filesystem::path candidate = file;
        candidate += std::string(DAMAGED_MARKER) + std::to_string(unix_time);
        if (sequence > 1) candidate += "-" + std::to_string(sequence);
        if (!std::filesystem::exists(candidate, error)) {
            copy = std::move(candidate);
            break;
        }
    }
    if (copy.empty() || !keep_as(file, copy)) return std::nullopt;
    auto copies = kept_copies(file);
    // The limit is added to n, not subtracted from the unsigned size, which would wrap when fewer
    // copies exist. With 5 copies, n = 0 and 1 are removed; with 2, the loop never runs.
    for (std::size_t n = 0; n + MAX_KEPT_DAMAGED_FILES < copies.size(); ++n)
        std::filesystem::remove(copies[n].second, error);
    flush_folder(file.parent_path());
    return copy;
}

}  // namespace engine
