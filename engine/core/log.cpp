/*
 * Routes each line to the newest live LogCapture, or to stderr when there is none; captures form a
 * stack linked through previous_, so they must be destroyed in the reverse of the order they were
 * made.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {
LogCapture* g_capture = nullptr;
}

void log_message(LogLevel level, std::string_view text) {
    if (g_capture) {
        g_capture->lines_.push_back({level, std::string(text)});
        return;
    }
    const char* prefix = level == LogLevel::error ? "ERROR: " : level == LogLevel::warning ? "WARNING: " : "";
    // A string_view need not end in a null character, so its length is passed as the precision,
    // which printf takes as an int.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

void log_info(std::string_view text) { log_message(LogLevel::info, text); }
void log_warning(std::string_view text) { log_message(LogLevel::warning, text); }
void log_error(std::string_view text) { log_message(LogLevel::error, text); }

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

std::size_t LogCapture::count_containing(std::string_view fragment) const {
    std::size_t n = 0;
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

std::size_t LogCapture::warning_count() const {
    std::size_t n = 0;
    for (const auto& l : lines_)
        if (l.level == LogLevel::warning) ++n;
    return n;
}

}  // namespace engine
