/*
 * Answers platform questions from compile-time macros and the C++ clocks, and passes address
 * opening, vibration and window mode on to SDL or to hooks registered at run time. The name picked
 * by the preprocessor decides the sound and quit answers and most of the mobile one. Between calls
 * it keeps the quit override, the window backend pointer, the rumble device with its fallback, and
 * the start of the tick clock. The override, backend and fallback are plain variables set without
 * a lock.
 */
#include "engine/platform/platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/platform_backend.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace engine {

// ---------------------------------------------------------------------------------------------
// System and clocks
// ---------------------------------------------------------------------------------------------

std::string_view platform_name() {
#if defined(__EMSCRIPTEN__)
    return "web";
#elif defined(__ANDROID__)
    return "android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return "ios";
#else
    return "macos";
#endif
#elif defined(_WIN32)
    return "windows";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

// Only the web build goes on to ask about the pointer, because the same build runs on desktops and
// phones; the && skips that call elsewhere.
bool is_mobile_platform() {
    const std::string_view name = platform_name();
    return name == "android" || name == "ios" || (name == "web" && primary_pointer_is_touch());
}

bool sound_waits_for_user_gesture() { return platform_name() == "web"; }

namespace {
std::optional<bool> g_can_quit_override;
}  // namespace

bool can_quit() { return g_can_quit_override.value_or(platform_name() != "web"); }

void set_can_quit_override(std::optional<bool> allowed) { g_can_quit_override = allowed; }

double unix_time() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

std::int64_t unix_time_seconds() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

LocalDateTime local_date_time_at(std::int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm parts{};
#if defined(_WIN32)
    // The two C libraries take their arguments in opposite order and report failure differently.
    // Either failure yields the default LocalDateTime, 1970-01-01 00:00:00.
    if (localtime_s(&parts, &t) != 0) return {};
#else
    if (localtime_r(&t, &parts) == nullptr) return {};
#endif
    // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes 2024
    // and month 1.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

LocalDateTime local_date_time() { return local_date_time_at(unix_time_seconds()); }

std::string format_date_time(const LocalDateTime& when) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return buffer;
}

std::uint64_t ticks_msec() {
    // Set by the first call alone, before the second clock reading, so that call gives about 0 and
    // the difference cannot be negative.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// ---------------------------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------------------------

namespace {

// Only `text` is lowered, so `prefix` must be given in lower case. Only the ASCII letters A to Z
// are folded, whatever the locale.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (a != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_openable_address(std::string_view url) {
    for (const char c : url) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the blank test
        // below; as unsigned values they pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    if (starts_with_ignoring_case(url, "http://")) return url.size() > 7;
    if (starts_with_ignoring_case(url, "https://")) return url.size() > 8;
    if (starts_with_ignoring_case(url, "mailto:")) return url.size() > 7;
    return false;
}

bool open_address(std::string_view url) {
    if (!is_openable_address(url)) {
        log_warning("Refusing to open address: " + std::string(url));
        return false;
    }
    // A string_view need not end in a NUL, and SDL_OpenURL takes a C string.
    const std::string text(url);
    if (SDL_OpenURL(text.c_str()) != 0) {
        log_warning("Could not open address: " + text);
        return false;
    }
    return true;
}

namespace {

struct HapticCloser {
    void operator()(SDL_Haptic* haptic) const { SDL_HapticClose(haptic); }
};

// The first haptic device with rumble, opened on the first vibration request; empty when there
// is none. Looked for once per process.
SDL_Haptic* rumble_device() {
    static bool searched = false;
    static std::unique_ptr<SDL_Haptic, HapticCloser> device;
    if (searched) return device.get();
    // Set before the search, so a failed start or an empty result is remembered too and later
    // calls return null at once.
    searched = true;
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        // A candidate that fails the rumble tests is closed when it goes out of scope; only the
        // chosen one is moved into `device`.
        std::unique_ptr<SDL_Haptic, HapticCloser> candidate(SDL_HapticOpen(i));
        if (candidate && SDL_HapticRumbleSupported(candidate.get()) == SDL_TRUE &&
            SDL_HapticRumbleInit(candidate.get()) == 0) {
            device = std::move(candidate);
            break;
        }
    }
    return device.get();
}

}  // namespace

namespace {
std::function<void(int, double)>& rumble_fallback() {
    static std::function<void(int, double)> fallback;
    return fallback;
}
}  // namespace

void set_rumble_fallback(std::function<void(int, double)> fallback) { rumble_fallback() = std::move(fallback); }

void vibrate(int duration_ms, double amplitude) {
    // Tested before rumble_device(), so such a request never starts the haptic subsystem, and no
    // negative duration reaches the unsigned cast below.
    if (duration_ms <= 0) return;
    // A device left to choose its strength rumbles at a medium one.
    const double strength = amplitude < 0.0 || std::isnan(amplitude) ? 0.5 : std::min(amplitude, 1.0);
    SDL_Haptic* device = rumble_device();
    if (device == nullptr) {
        if (rumble_fallback()) rumble_fallback()(duration_ms, strength);
        return;
    }
    SDL_HapticRumblePlay(device, static_cast<float>(strength), static_cast<Uint32>(duration_ms));
}

// ---------------------------------------------------------------------------------------------
// Window mode
// ---------------------------------------------------------------------------------------------

namespace {
WindowModeBackend* g_window_backend = nullptr;
}

void register_window_mode_backend(WindowModeBackend* backend) { g_window_backend = backend; }

void unregister_window_mode_backend(WindowModeBackend* backend) {
    // The comparison lets an old window unregister late without removing a newer one that has
    // registered since.
    if (g_window_backend == backend) g_window_backend = nullptr;
}

WindowMode window_mode() { return g_window_backend ? g_window_backend->window_mode() : WindowMode::windowed; }

void set_window_mode(WindowMode mode) {
    if (g_window_backend) g_window_backend->set_window_mode(mode);
}

}  // namespace engine
