#pragma once
// The service's logs, written by threads of their own: a request (or the submission writer)
// only puts a line in a bounded queue, so a slow or full destination (a disk, an unread pipe on
// standard error) never stalls it. A line that finds the queue full is dropped and counted.
//
// The access log has one line per request: time (UTC), sender address, method, path (never the
// query or any header, so never a key), status and duration.
//   2026-12-30T08:15:58.123Z 127.0.0.1 POST /submit-score.php 200 0.84ms
// The error log (standard error) tells each kind of trouble at most once a second, with how
// many more of the same kind there were since.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace skyrend::server {

/// Lines to one destination, written by a thread of its own.
class LogThread {
public:
    /// "-" standard error, "off" nothing, anything else a file appended to. `error` is set when
    /// the file cannot be opened.
    explicit LogThread(const std::string& target, std::string* error = nullptr, std::size_t max_queued = 10'000);
    ~LogThread();
    LogThread(const LogThread&) = delete;
    LogThread& operator=(const LogThread&) = delete;

    /// Queues one line (without its newline); dropped and counted when the queue is full.
    void line(std::string text);
    /// Opens the file again at its path (after logrotate moved it); safe from any thread.
    void reopen();
    /// Waits until everything queued so far is written (for tests and the stop).
    void flush();
    bool enabled() const { return target_ != "off"; }
    std::uint64_t dropped() const { return dropped_.load(); }

private:
    void _run();
    bool _open(std::string* error);

    std::string target_;
    std::size_t max_queued_;
    std::FILE* out_ = nullptr;
    bool owned_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    bool reopen_ = false;
    bool writing_ = false;
    std::atomic<std::uint64_t> dropped_{0};
    std::thread thread_;
};

class AccessLog {
public:
    explicit AccessLog(const std::string& target, std::string* error = nullptr) : out_(target, error) {}

    /// Queues one line; `duration_ms` below 0 is shown as "-".
    void write(std::string_view address, std::string_view method, std::string_view path, int status,
               double duration_ms);
    bool enabled() const { return out_.enabled(); }
    void reopen() { out_.reopen(); }
    void flush() { out_.flush(); }
    std::uint64_t dropped() const { return out_.dropped(); }

private:
    LogThread out_;
};

/// Errors on standard error, each kind at most once a second:
///   2026-12-30T08:15:58.123Z error database: could not store 12 item(s): ... (and 4,812 more in 1.0 s)
class ErrorLog {
public:
    explicit ErrorLog(const std::string& target = "-") : out_(target) {}
    void report(std::string_view kind, std::string_view message);
    void reopen() { out_.reopen(); }
    void flush() { out_.flush(); }
    std::uint64_t dropped() const { return out_.dropped(); }
    /// Reports made, shown or not.
    std::uint64_t reports() const { return reports_.load(); }

private:
    struct Kind {
        std::chrono::steady_clock::time_point shown{};
        std::uint64_t held_back = 0;
    };
    LogThread out_;
    std::mutex mutex_;
    std::map<std::string, Kind, std::less<>> kinds_;
    std::atomic<std::uint64_t> reports_{0};
};

/// The current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string utc_timestamp();

}  // namespace skyrend::server
