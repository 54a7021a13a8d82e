#pragma once
// Whole-file reads and atomic writes, existence, deletion and modification times. Every
// function takes a path text (pack://, save:// or plain; see paths.h).
//
//   if (auto text = engine::read_text_file("pack://game.ini")) parse(*text);
//   if (!engine::write_text_file("save://scores.cfg", text)) log_warning("Could not save ...");
//
// A write goes to a temporary file in the same folder, is flushed to the disk and then renamed
// over the target, so a crash at any point leaves either the old file or the new one, whole.
#include <cstdint>
#include <filesystem>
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

/// True when a file (or folder) exists at the path.
bool file_exists(std::string_view path);

/// Deletes the file; true when no file is left there afterwards (also when there was none).
[[nodiscard]] bool remove_file(std::string_view path);

/// The file's modification time in whole seconds since 1970-01-01 UTC (rounded down);
/// nothing when the file does not exist.
[[nodiscard]] std::optional<std::int64_t> modification_time(std::string_view path);
/// The same for a file already resolved (asks nothing of the heap).
[[nodiscard]] std::optional<std::int64_t> file_modification_time(const std::filesystem::path& file);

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
    StagedFile(std::filesystem::path temp, std::filesystem::path target)
        : temp_path_(std::move(temp)), target_path_(std::move(target)) {}
    void discard();

    std::filesystem::path temp_path_;
    std::filesystem::path target_path_;
};

}  // namespace engine
