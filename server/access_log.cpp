#include "server/access_log.h"

#include <chrono>
#include <ctime>

namespace skyrend::server {

AccessLog::AccessLog(const std::string& target, std::string* error) {
    if (target == "off") return;
    if (target.empty() || target == "-") {
        out_ = stderr;
        return;
    }
    owned_.reset(std::fopen(target.c_str(), "a"));
    out_ = owned_.get();
    if (out_ == nullptr && error != nullptr) *error = "cannot open the access log " + target;
}

std::string utc_timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buffer;
}

namespace {
// A field as it may appear in the log: no blanks or control characters, so a crafted path
// cannot forge or split a line.
std::string log_field(std::string_view text) {
    std::string out(text.substr(0, 512));
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) c = '?';
    }
    return out.empty() ? "-" : out;
}
}  // namespace

void AccessLog::write(std::string_view raw_address, std::string_view raw_method, std::string_view raw_path,
                      int status, double duration_ms) {
    if (out_ == nullptr) return;
    const std::string address = log_field(raw_address), method = log_field(raw_method), path = log_field(raw_path);
    const std::string when = utc_timestamp();
    char duration[32];
    if (duration_ms < 0) std::snprintf(duration, sizeof duration, "-");
    else std::snprintf(duration, sizeof duration, "%.2fms", duration_ms);
    std::lock_guard lock(mutex_);
    std::fprintf(out_, "%s %s %s %s %d %s\n", when.c_str(), address.c_str(), method.c_str(), path.c_str(), status,
                 duration);
    std::fflush(out_);
}

}  // namespace skyrend::server
