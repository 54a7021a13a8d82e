#include "engine/files/paths.h"

#include <SDL.h>

#include <memory>
#include <system_error>

#include "engine/core/log.h"
#include "engine/files/save_queue.h"
#include "engine/files/utf8_path.h"

#ifndef SKYREND_SOURCE_PACK_DIR
#define SKYREND_SOURCE_PACK_DIR "assets"
#endif

namespace engine {

namespace {

std::filesystem::path g_pack_dir_override;
std::filesystem::path g_save_dir_override;

struct SdlFree {
    void operator()(char* text) const { SDL_free(text); }
};

std::filesystem::path automatic_pack_dir() {
    static const std::filesystem::path dir = [] {
        std::unique_ptr<char, SdlFree> base(SDL_GetBasePath());
        if (base) {
            // Beside the executable (a build folder), or where an install puts it: bin/../share.
            const std::filesystem::path exe_dir = path_from_utf8(base.get());
            for (const auto& candidate : {exe_dir / "assets", exe_dir / ".." / "share" / "skyrend"}) {
                std::error_code error;
                if (std::filesystem::is_regular_file(candidate / "game.ini", error)) return candidate.lexically_normal();
            }
        }
        return std::filesystem::path(SKYREND_SOURCE_PACK_DIR);
    }();
    return dir;
}

std::filesystem::path automatic_save_dir() {
    static const std::filesystem::path dir = [] {
        std::unique_ptr<char, SdlFree> pref(SDL_GetPrefPath("Korvania", "Skyrend"));
        if (pref) return path_from_utf8(pref.get());
        log_warning("Could not find the per-user data folder; saving beside the game in save/.");
        return std::filesystem::path("save");
    }();
    return dir;
}

// The part after the prefix as a path below `root`, or nothing when it would name something
// outside `root`. ".." is allowed as long as it stays inside ("a/../b").
std::optional<std::filesystem::path> below_root(const std::filesystem::path& root, std::string_view rest,
                                                std::string_view whole) {
    const auto refuse = [&]() -> std::optional<std::filesystem::path> {
        log_warning("Refusing path outside its folder: " + std::string(whole));
        return std::nullopt;
    };
    if (rest.find('\0') != std::string_view::npos) return refuse();
    if (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) return refuse();
    if (rest.size() >= 2 && rest[1] == ':') return refuse();  // a drive letter

    std::filesystem::path result = root;
    int depth = 0;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return refuse();
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    if (!rest.empty()) {
        const std::filesystem::path below = path_from_utf8(rest);
        if (below.empty()) return refuse();  // not UTF-8: no name on a system whose paths are UTF-16
        result /= below.lexically_normal();
    }
    return result;
}

}  // namespace

namespace {
std::uint64_t g_path_roots_generation = 0;
}  // namespace

std::uint64_t path_roots_generation() { return g_path_roots_generation; }

void set_pack_dir(const std::filesystem::path& dir) {
    g_pack_dir_override = dir;
    ++g_path_roots_generation;
}

std::filesystem::path pack_dir() { return g_pack_dir_override.empty() ? automatic_pack_dir() : g_pack_dir_override; }

void set_save_dir(const std::filesystem::path& dir) {
    forget_failed_saves();  // they belong to the folder left behind
    g_save_dir_override = dir;
    ++g_path_roots_generation;
}

std::filesystem::path save_dir() {
    std::filesystem::path dir = g_save_dir_override.empty() ? automatic_save_dir() : g_save_dir_override;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}

bool is_pack_path(std::string_view path) { return path.starts_with(PACK_PREFIX); }

bool is_save_path(std::string_view path) { return path.starts_with(SAVE_PREFIX); }

std::optional<std::filesystem::path> resolve_path(std::string_view path) {
    if (path.empty()) return std::nullopt;
    if (is_pack_path(path)) {
        std::string_view rest = path.substr(PACK_PREFIX.size());
        // The configured defaults name pack files as "pack://assets/sprites/x.png" while game.ini
        // itself is "pack://game.ini": a leading "assets/" names the pack folder itself, so both
        // forms land inside the one assets/ folder.
        if (rest == "assets") rest = {};
        else if (rest.starts_with("assets/")) rest.remove_prefix(7);
        return below_root(pack_dir(), rest, path);
    }
    if (is_save_path(path)) return below_root(save_dir(), path.substr(SAVE_PREFIX.size()), path);
    std::filesystem::path plain = path_from_utf8(path);
    if (plain.empty()) return std::nullopt;
    return plain;
}

std::string join_resource_path(std::string_view directory, std::string_view name) {
    if (name.empty()) return {};
    if (is_pack_path(name) || is_save_path(name) || directory.empty()) return std::string(name);
    if (directory.back() == '/') directory.remove_suffix(1);
    std::string joined(directory);
    joined += '/';
    joined += name;
    return joined;
}

}  // namespace engine
