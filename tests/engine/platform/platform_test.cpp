/*
 * Tests the platform layer: system name, local time, clocks, which addresses may be opened, and
 * the window mode. The time zone and the registered window are state shared by the whole process,
 * so the tests that change them put them back before they end.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "engine/core/log.h"

namespace {

TEST(Platform, NamesTheSystemItWasBuiltFor) {
#if defined(_WIN32)
    EXPECT_EQ(engine::platform_name(), "windows");
    EXPECT_FALSE(engine::is_mobile_platform());
#elif defined(__linux__) && !defined(__ANDROID__)
    // Android defines __linux__ too, so the condition above has to exclude it by name.
    EXPECT_EQ(engine::platform_name(), "linux");
    EXPECT_FALSE(engine::is_mobile_platform());
#else
    GTEST_SKIP() << "checked on Linux and Windows builds";
#endif
}

#if defined(_WIN32)
// The C run time's own ways of setting and clearing a variable.
int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
// This run time removes a variable when it is given an empty value.
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

// Runs the body with TZ set to UTC, then puts the old zone back.
class UtcZone {
public:
    UtcZone() {
        // Copied into a string because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again after the change.
        tzset();
    }
    ~UtcZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at all, in which case the destructor removes it instead of setting
    // it to an empty text.
    std::optional<std::string> old_;
};

TEST(Platform, LocalDateAndTime) {
    // Must live to the end of the test, since the expected texts hold only in UTC.
    UtcZone utc;
    const engine::LocalDateTime start = engine::local_date_time_at(0);
    EXPECT_EQ(engine::format_date_time(start), "1970-01-01 00:00:00");
    // 1700000000 is 19675 whole days plus 80000 seconds, and 80000 seconds is 22:13:20.
    const engine::LocalDateTime later = engine::local_date_time_at(1700000000);
    EXPECT_EQ(later.year, 2023);
    EXPECT_EQ(later.month, 11);
    EXPECT_EQ(later.day, 14);
    EXPECT_EQ(engine::format_date_time(later), "2023-11-14 22:13:20");
    EXPECT_EQ(engine::format_date_time({2024, 2, 9, 7, 5, 3}), "2024-02-09 07:05:03");
}

TEST(Platform, ClocksAgree) {
    // Whole seconds are read first, so the finer reading is not behind them; the 5 seconds below
    // leave room for a slow machine.
    const std::int64_t seconds = engine::unix_time_seconds();
    const double precise = engine::unix_time();
    EXPECT_GT(seconds, 1600000000);  // later than 2020
    EXPECT_GE(precise, static_cast<double>(seconds));
    EXPECT_LT(precise, static_cast<double>(seconds) + 5.0);

    const std::uint64_t first = engine::ticks_msec();
    const std::uint64_t second = engine::ticks_msec();
    // Two readings can fall in the same millisecond, so equal is allowed.
    EXPECT_GE(second, first);
}

TEST(Platform, OnlyWebAndMailAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/skyrend", true},
        {"HTTP://example.org", true},
        {"mailto:someone@example.org", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://example.org/with space", false},
        {"https://example.org/\nsecond-line", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::is_openable_address(c.url), c.openable);
    }
    engine::LogCapture capture;
    // The capture has to exist before this call for the refusal to be counted.
    EXPECT_FALSE(engine::open_address("file:///etc/passwd"));
    EXPECT_EQ(capture.count_containing("Refusing to open address: file:///etc/passwd"), 1u);
}

// Counts switches as well as keeping the mode, so a request that never reached the window can be
// told from one that did.
class FakeWindow : public engine::WindowModeBackend {
public:
    engine::WindowMode window_mode() const override { return mode; }
    void set_window_mode(engine::WindowMode m) override {
        mode = m;
        ++switches;
    }
    engine::WindowMode mode = engine::WindowMode::windowed;
    int switches = 0;
};

TEST(Platform, WindowModeGoesThroughTheRegisteredWindow) {
    engine::set_window_mode(engine::WindowMode::fullscreen);  // no window yet: nothing happens
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::windowed);

    FakeWindow window;
    FakeWindow other;
    engine::register_window_mode_backend(&window);
    engine::set_window_mode(engine::WindowMode::fullscreen);
    EXPECT_EQ(window.switches, 1);
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::fullscreen);

    engine::unregister_window_mode_backend(&other);  // not the registered one: no effect
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::fullscreen);
    // Needed before window goes out of scope, as its address was registered.
    engine::unregister_window_mode_backend(&window);
    engine::set_window_mode(engine::WindowMode::windowed);
    EXPECT_EQ(window.switches, 1);
    // The fake still holds fullscreen, so this answer is the one given without a window.
    EXPECT_EQ(engine::window_mode(), engine::WindowMode::windowed);
}

}  // namespace
