#pragma once
// Platform queries and services: which system we run on, the wall clock, opening an address,
// vibration and the window mode. The only place in the code that reads the wall clock; gameplay
// uses the scene tree's dt instead.
//
//   if (engine::platform_name() == "android") show_touch_controls();
//   const engine::LocalDateTime now = engine::local_date_time();
//   engine::vibrate(40, 0.5);                       // does nothing on a desktop without a rumble device
//   engine::set_window_mode(engine::WindowMode::fullscreen);   // needs the app's window backend
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// ---------------------------------------------------------------------------------------------
// System and clocks
// ---------------------------------------------------------------------------------------------

/// The system this build runs on, fixed at compile time: "web", "android", "ios", "windows",
/// "macos", "linux", or "unknown".
std::string_view platform_name();

/// True on Android and iOS, and in a browser on a phone or tablet (its main pointer is a finger).
bool is_mobile_platform();

/// True in a browser: a page may start sound only after the player's first click, touch or key.
bool sound_waits_for_user_gesture();

/// Whether the game may end itself (an EXIT button). False in a browser: a page cannot close its
/// tab, and a stopped game would leave a dead picture, so there every way out leads to a menu.
bool can_quit();
/// True once after the page around the game took a click, touch or key that the game itself never
/// saw (a browser's full-screen button, F11): it counts as the gesture that lets sound start.
/// Always false outside a browser.
bool take_page_gesture();

/// Opens (true) or closes the system's on-screen keyboard for typed text. In a browser on a
/// phone or tablet a hidden text box of the page takes the focus, so the soft keyboard opens and
/// what is typed reaches the game; elsewhere SDL's text input does the job and this does nothing.
void show_screen_keyboard(bool on);

/// While true, leaving the page (closing the tab, Back, a reload) asks the player first with the
/// browser's own question. Does nothing outside a browser.
void set_leaving_needs_confirmation(bool ask);

/// Tests play the browser's answer on the desktop: true or false fixes `can_quit()`, nullopt
/// gives the platform's own answer back.
void set_can_quit_override(std::optional<bool> allowed);

/// Seconds since 1970-01-01 UTC, with fractions.
double unix_time();

/// Whole seconds since 1970-01-01 UTC (cut toward zero).
std::int64_t unix_time_seconds();

/// A local calendar date and time of day; month 1-12, day 1-31, hour 0-23.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// The local date and time now, in the system's time zone.
LocalDateTime local_date_time();

/// The given Unix time (whole seconds) as a local date and time.
LocalDateTime local_date_time_at(std::int64_t unix_seconds);

/// "YYYY-MM-DD HH:MM:SS", zero-padded, 24-hour clock.
std::string format_date_time(const LocalDateTime& when);

/// Milliseconds of a monotonic clock since the first call in this process; never goes back.
std::uint64_t ticks_msec();

/// The CPUs this process may run on: its affinity mask (taskset, a container's CPU set), not the
/// machine's core count. At least 1; 1 in a browser.
int usable_cpu_count();

// ---------------------------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------------------------

/// Whether `url` may be handed to the system: an http://, https:// or mailto: address
/// (scheme in any case) with no blanks or control characters.
bool is_openable_address(std::string_view url);

/// Opens `url` with the system's default handler. Refuses (with a warning) anything
/// `is_openable_address` rejects; false when refused or when the system could not open it.
bool open_address(std::string_view url);

/// Rumbles the first haptic device for `duration_ms` milliseconds at `amplitude` 0..1
/// (negative: the device's own strength). Does nothing where no device exists or for
/// durations of 0 or less; never fails.
void vibrate(int duration_ms, double amplitude);
/// Where vibration goes when there is no haptic device (the app rumbles its gamepads): called
/// with the duration and a strength 0..1. Null for none.
void set_rumble_fallback(std::function<void(int duration_ms, double strength)> fallback);

// ---------------------------------------------------------------------------------------------
// Window mode
// ---------------------------------------------------------------------------------------------

enum class WindowMode { windowed, fullscreen };

/// What the app's window implements so the rest of the game can switch its mode.
class WindowModeBackend {
public:
    virtual ~WindowModeBackend() = default;
    /// The window's current mode.
    virtual WindowMode window_mode() const = 0;
    /// Switches the window to `mode` (full screen or a window at the platform's default size).
    virtual void set_window_mode(WindowMode mode) = 0;
};

/// Registers the window's backend; non-owning, it must stay alive until unregistered.
void register_window_mode_backend(WindowModeBackend* backend);

/// Removes `backend` if it is the registered one; afterwards window mode calls do nothing.
void unregister_window_mode_backend(WindowModeBackend* backend);

/// The window's mode; `WindowMode::windowed` while no backend is registered.
WindowMode window_mode();

/// Switches the window's mode; does nothing while no backend is registered.
void set_window_mode(WindowMode mode);

}  // namespace engine
