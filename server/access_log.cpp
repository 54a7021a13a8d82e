/*
 * Carries log lines from many threads to one destination through a bounded queue that a single
 * writer thread empties in batches. Callers hold the queue's mutex only to add a line or set a
 * flag, while the writer reopens, writes and flushes outside it. The access log builds a line from
 * cleaned request fields, and the error log limits how often each kind gets through; both hand
 * their text to the same queueing class.
 */
#include "server/access_log.h"

#include <ctime>

namespace skyrend::server {

// ---------------------------------------------------------------------------------------------
// the log thread
// ---------------------------------------------------------------------------------------------

LogThread::LogThread(const std::string& target, std::string* error, std::size_t max_queued)
    : target_(target.empty() ? "-" : target), max_queued_(max_queued == 0 ? 1 : max_queued) {
    // No thread is started for "off", which is why the destructor has to test joinable().
    if (target_ == "off") return;
    std::string open_error;
    if (!_open(&open_error) && error != nullptr) *error = open_error;
    // Started last, so the first _open() has finished before the thread reads out_.
    thread_ = std::thread([this] { _run(); });
}

LogThread::~LogThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (owned_ && out_ != nullptr) std::fclose(out_);
}

// Runs in the constructor before the thread exists and later only on that thread, so out_ and
// owned_ need no lock.
bool LogThread::_open(std::string* error) {
    if (target_ == "-") {
        out_ = stderr;
        return true;
    }
    std::FILE* file = std::fopen(target_.c_str(), "a");
    if (file == nullptr) {
        if (error != nullptr) *error = "cannot open the log " + target_;
        return false;
    }
    // The old file is closed only once the new one is open. owned_ stays false for stderr, which
    // must not be closed here.
    if (owned_ && out_ != nullptr) std::fclose(out_);
    out_ = file;
    owned_ = true;
    return true;
}

void LogThread::line(std::string text) {
    if (target_ == "off") return;
    {
        std::lock_guard lock(mutex_);
        // A full queue costs the new line, not the caller's time: lines already waiting are kept.
        if (queue_.size() >= max_queued_) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(text));
    }
    wake_.notify_one();
}

void LogThread::reopen() {
    if (target_ == "off") return;
    {
        std::lock_guard lock(mutex_);
        // Only a flag, so several calls before the writer wakes lead to one reopening.
        reopen_ = true;
    }
    wake_.notify_one();
}

void LogThread::flush() {
    if (target_ == "off") return;
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return (queue_.empty() && !writing_) || stopping_; });
}

void LogThread::_run() {
    std::deque<std::string> batch;
    while (true) {
        bool reopen = false;
        {
            std::unique_lock lock(mutex_);
            writing_ = false;
            drained_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || reopen_ || !queue_.empty(); });
            // Tested after the wait, so a stop with lines still queued takes them before the
            // thread ends.
            if (queue_.empty() && stopping_) return;
            // The swap takes the whole queue at once, so the lock is not held during output.
            batch.swap(queue_);
            reopen = reopen_;
            reopen_ = false;
            // Set under the same lock as the swap; otherwise flush() could see an empty queue and
            // return while this batch is still unwritten.
            writing_ = true;
        }
        if (reopen && target_ != "-") _open(nullptr);  // keeps the old file should the new one not open
        if (out_ == nullptr) continue;
        for (const std::string& text : batch) {
            std::fwrite(text.data(), 1, text.size(), out_);
            std::fputc('\n', out_);
        }
        std::fflush(out_);
        batch.clear();
    }
}

// ---------------------------------------------------------------------------------------------
// the access log
// ---------------------------------------------------------------------------------------------

std::string utc_timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same reading of the clock as the seconds, so both parts describe one instant.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // gmtime_r fills the caller's own struct, so threads can format times at once.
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
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be replaced as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) c = '?';
    }
    // An empty field becomes "-", so the number of columns stays the same.
    return out.empty() ? "-" : out;
}
}  // namespace

void AccessLog::write(std::string_view raw_address, std::string_view raw_method, std::string_view raw_path,
                      int status, double duration_ms) {
    if (!out_.enabled()) return;
    char duration[32];
    if (duration_ms < 0) std::snprintf(duration, sizeof duration, "-");
    else std::snprintf(duration, sizeof duration, "%.2fms", duration_ms);
    out_.line(utc_timestamp() + " " + log_field(raw_address) + " " + log_field(raw_method) + " " +
              log_field(raw_path) + " " + std::to_string(status) + " " + duration);
}

// ---------------------------------------------------------------------------------------------
// the error log
// ---------------------------------------------------------------------------------------------

void ErrorLog::report(std::string_view kind, std::string_view message) {
    // Counted before the limit is applied, so held-back reports are included.
    ++reports_;
    const auto now = std::chrono::steady_clock::now();
    std::uint64_t held_back = 0;
    double over_seconds = 0;
    {
        std::lock_guard lock(mutex_);
        auto found = kinds_.find(kind);
        if (found == kinds_.end()) found = kinds_.emplace(std::string(kind), Kind{}).first;
        Kind& k = found->second;
        // A default time point marks a kind not shown yet, so its first report passes. With
        // reports at 0.0, 0.3, 0.6 and 1.2 s, the first is shown, two are held back, and the last
        // is shown with "(and 2 more in 1.2 s)".
        if (k.shown != std::chrono::steady_clock::time_point{} && now - k.shown < std::chrono::seconds(1)) {
            ++k.held_back;
            return;
        }
        held_back = k.held_back;
        over_seconds = k.shown == std::chrono::steady_clock::time_point{}
                           ? 0
                           : std::chrono::duration<double>(now - k.shown).count();
        k.shown = now;
        k.held_back = 0;
    }
    std::string text = utc_timestamp() + " error " + std::string(kind) + ": " + std::string(message);
    if (held_back > 0) {
        char more[96];
        std::snprintf(more, sizeof more, " (and %llu more in %.1f s)", static_cast<unsigned long long>(held_back),
                      over_seconds);
        text += more;
    }
    out_.line(std::move(text));
}

}  // namespace skyrend::server
