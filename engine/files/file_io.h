#pragma once
// Whole-file reads and atomic writes, existence, deletion and modification times. Every
// function takes a path text (pack://, save:// or plain; see paths.h).
//
//   if (auto text = engine::read_text_file("pack://game.ini")) parse(*text);
//   if (!engine::write_text_file("save://scores.cfg", text)) log_warning("Could not save ...");
//
// A write goes to a temporary file in the same folder (a random name, never one that exists),
// is flushed to the disk and then renamed over the target, and the folder is flushed too, so a
// crash or a power cut at any point leaves either the old file or the new one, whole. These
// calls write at once, on the calling thread; the game's saves go through save_queue.h instead,
// which runs them on its own thread. Readers here see a save queued there at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The whole file as text (bytes unchanged); nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> read_text_file(std::string_view path);

/// The whole file as bytes; nothing when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_binary_file(std::string_view path);

/// Replaces the file with `text` atomically, creating missing parent folders; false on failure
/// (the old file, if any, is then unchanged).
[[nodiscard]] bool write_text_file(std::string_view path, std::string_view text);

/// Marks the temporary files of this module: "<target>.tmp-<random hex>".
inline constexpr std::string_view TEMP_FILE_MARKER = ".tmp-";

/// Removes the temporary files that writes killed mid-way left in `folder` (not its subfolders);
/// a file some running writer still holds stays. The number removed.
int remove_stale_temp_files(const std::filesystem::path& folder);

/// Flushes the folder's entries (renames, removals) to the disk; best effort.
void flush_folder(const std::filesystem::path& folder);

/// The path made absolute and lexically normal: one spelling per file, for comparing.
std::filesystem::path normal_file_path(const std::filesystem::path& file);

/// True when a file (or folder) exists at the path.
bool file_exists(std::string_view path);

/// Deletes the file; true when no file is left there afterwards (also when there was none).
[[nodiscard]] bool remove_file(std::string_view path);

/// The file's modification time in whole seconds since 1970-01-01 UTC (rounded down);
/// nothing when the file does not exist.
[[nodiscard]] std::optional<std::int64_t> modification_time(std::string_view path);
/// The same for a file already resolved (asks nothing of the heap).
[[nodiscard]] std::optional<std::int64_t> file_modification_time(const std::filesystem::path& file);

/// For tests: when the hook answers true for a file (absolute and normal) at a step of its
/// write, that step fails: `write` as on a full disk (after its temporary file was made, before
/// anything replaces the target), `replace` as a rename the system refuses. Called on the thread
/// that writes; null (the default) lets every write go. Set it while no save is in flight.
enum class WriteStep { write, replace };
using WriteFaultHook = std::function<bool(const std::filesystem::path& target, WriteStep step)>;
void set_write_fault_hook(WriteFaultHook hook);

/// One atomic write in its two steps, for callers (and tests) that need to see between them:
/// `stage` writes and flushes the temporary file, `commit` renames it over the target. A staged
/// file that is never committed is removed when this object goes, leaving the target untouched.
class StagedFile {
public:
    /// Writes `text` to a fresh temporary file beside the target; nothing on failure.
    [[nodiscard]] static std::optional<StagedFile> stage(std::string_view path, std::string_view text);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    /// Renames the temporary file over the target; false on failure (the temporary is removed).
    [[nodiscard]] bool commit();

    /// The temporary file, in the target's folder; valid until commit or destruction.
    const std::filesystem::path& temp_path() const { return temp_path_; }
    /// The file this write replaces.
    const std::filesystem::path& target_path() const { return target_path_; }

private:
    StagedFile(std::filesystem::path temp, std::filesystem::path target, std::intptr_t fd)
        : temp_path_(std::move(temp)), target_path_(std::move(target)), fd_(fd) {}
    void discard();

    std::filesystem::path temp_path_;
    std::filesystem::path target_path_;
    std::intptr_t fd_ = -1;  // held (and locked) until commit, so no clean-up takes the file meanwhile
};

}  // namespace engine
