#pragma once
// Logging: the game's warnings and errors, to stderr, and capturable in tests.
//
//   engine::log_warning("Could not load turret fire SFX: " + path);
//   engine::LogCapture capture;          // in a test: collects lines instead of printing
//   EXPECT_EQ(capture.count_containing("Could not load"), 1);
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { info, warning, error };

struct LogLine {
    LogLevel level;
    std::string text;
};

void log_info(std::string_view text);
void log_warning(std::string_view text);
void log_error(std::string_view text);
void log_message(LogLevel level, std::string_view text);

/// While alive, every logged line is collected here (and not printed). Nests: the newest wins.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    std::size_t count_containing(std::string_view fragment) const;
    std::size_t warning_count() const;
    void clear() { lines_.clear(); }

private:
    friend void log_message(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
    LogCapture* previous_ = nullptr;
};

}  // namespace engine
