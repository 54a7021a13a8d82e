#pragma once
// One line per request: time (UTC), sender address, method, path (never the query or any
// header, so never a key), status and duration.
//   2026-12-30T08:15:58.123Z 127.0.0.1 POST /submit-score.php 200 0.84ms
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace skyrend::server {

class AccessLog {
public:
    /// "-" standard error, "off" nothing, anything else a file appended to. The error is set when
    /// the file cannot be opened.
    explicit AccessLog(const std::string& target, std::string* error = nullptr);

    /// Writes one line; `duration_ms` below 0 is shown as "-".
    void write(std::string_view address, std::string_view method, std::string_view path, int status,
               double duration_ms);
    bool enabled() const { return out_ != nullptr; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::mutex mutex_;
    std::unique_ptr<std::FILE, FileCloser> owned_;
    std::FILE* out_ = nullptr;
};

/// The current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utc_timestamp();

}  // namespace skyrend::server
