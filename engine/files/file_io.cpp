#include "engine/files/file_io.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/files/paths.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

template <typename Container>
std::optional<Container> read_whole(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*file, error)) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    Container data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

int process_id() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

std::filesystem::path temp_name_for(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = target;
    temp += ".tmp-" + std::to_string(process_id()) + "-" + std::to_string(counter++);
    return temp;
}

#if defined(_WIN32)

bool write_and_flush(const std::filesystem::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return static_cast<bool>(out);
}

void flush_folder(const std::filesystem::path&) {}

#else

bool write_and_flush(const std::filesystem::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Makes the rename itself durable. Best effort: not every filesystem allows it.
void flush_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

#endif

}  // namespace

std::optional<std::string> read_text_file(std::string_view path) { return read_whole<std::string>(path); }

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
    std::error_code error;
    return file && std::filesystem::exists(*file, error);
}

bool remove_file(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return false;
    std::error_code error;
    std::filesystem::remove(*file, error);
    return !std::filesystem::exists(*file, error) && !error;
}

std::optional<std::int64_t> modification_time(std::string_view path) {
    const auto file = resolve_path(path);
    if (!file) return std::nullopt;
    return file_modification_time(*file);
}

std::optional<std::int64_t> file_modification_time(const std::filesystem::path& file) {
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(stamp);
    return std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
}

// ---------------------------------------------------------------------------------------------
// StagedFile
// ---------------------------------------------------------------------------------------------

std::optional<StagedFile> StagedFile::stage(std::string_view path, std::string_view text) {
    const auto target = resolve_path(path);
    if (!target || target->filename().empty()) return std::nullopt;
    std::error_code error;
    if (target->has_parent_path()) std::filesystem::create_directories(target->parent_path(), error);
    if (std::filesystem::is_directory(*target, error)) return std::nullopt;
    std::filesystem::path temp = temp_name_for(*target);
    if (!write_and_flush(temp, text)) {
        std::filesystem::remove(temp, error);
        return std::nullopt;
    }
    return StagedFile(std::move(temp), *target);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : temp_path_(std::move(other.temp_path_)), target_path_(std::move(other.target_path_)) {
    other.temp_path_.clear();
}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        temp_path_ = std::move(other.temp_path_);
        target_path_ = std::move(other.target_path_);
        other.temp_path_.clear();
    }
    return *this;
}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::commit() {
    if (temp_path_.empty()) return false;
    std::error_code error;
    std::filesystem::rename(temp_path_, target_path_, error);
    if (error) {
        discard();
        return false;
    }
    temp_path_.clear();
    flush_folder(target_path_.parent_path());
    return true;
}

void StagedFile::discard() {
    if (temp_path_.empty()) return;
    std::error_code error;
    std::filesystem::remove(temp_path_, error);
    temp_path_.clear();
}

}  // namespace engine
