#include "engine/files/save_queue.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/files/damaged_files.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/json_file.h"
#include "engine/files/paths.h"
#include "engine/files/save_journal.h"
#include "engine/platform/platform.h"

namespace engine {

namespace {

// [SECTION] jobs

struct FileChange {
    std::filesystem::path file;       // absolute and normal
    std::optional<std::string> text;  // nothing: delete the file
    std::string failure_warning;
    bool keep_damaged = false;
};

struct Job {
    std::uint64_t id = 0;
    std::vector<FileChange> changes;
};

struct Outcome {
    std::vector<std::pair<LogLevel, std::string>> messages;
    std::vector<std::filesystem::path> landed;
};

bool same_folder(const std::vector<FileChange>& changes) {
    for (const FileChange& change : changes)
        if (change.file.parent_path() != changes.front().file.parent_path()) return false;
    return true;
}

// Runs on the save thread (or inline when saves are synchronous): the only place that writes.
Outcome run_job(const Job& job) {
    Outcome outcome;
    const std::int64_t now = unix_time_seconds();
    for (const FileChange& change : job.changes) {
        if (!change.keep_damaged) continue;
        if (const auto kept = keep_damaged_file(change.file, now))
            outcome.messages.emplace_back(LogLevel::warning, "Kept the damaged file " + change.file.string() +
                                                                 " as " + kept->string() + ".");
    }
    std::vector<bool> ok(job.changes.size(), true);
    if (job.changes.size() > 1 && same_folder(job.changes)) {
        std::vector<JournalEntry> entries;
        for (const FileChange& change : job.changes) entries.push_back({change.file.filename().string(), change.text});
        const std::vector<std::string> failed = write_files_together(job.changes.front().file.parent_path(), entries);
        for (std::size_t n = 0; n < job.changes.size(); ++n)
            for (const std::string& name : failed)
                if (name == entries[n].name) ok[n] = false;
    } else {
        for (std::size_t n = 0; n < job.changes.size(); ++n) {
            const FileChange& change = job.changes[n];
            ok[n] = change.text ? write_text_file(change.file.string(), *change.text) : remove_file(change.file.string());
        }
    }
    for (std::size_t n = 0; n < job.changes.size(); ++n) {
        if (ok[n]) outcome.landed.push_back(job.changes[n].file);
        else if (!job.changes[n].failure_warning.empty())
            outcome.messages.emplace_back(LogLevel::warning, job.changes[n].failure_warning);
    }
    return outcome;
}

// [SECTION] the writer

class SaveWriter {
public:
    ~SaveWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        if (thread_.joinable()) thread_.join();  // everything queued lands before the program ends
    }

    std::uint64_t next_id() {
        std::lock_guard lock(mutex_);
        return next_id_++;
    }

    // The readers' view of a change queued under job `id`, from now until it lands.
    void show(const FileChange& change, std::uint64_t id) {
        std::lock_guard lock(mutex_);
        queued_[change.file] = {change.text, id};
    }

    void submit(Job job) {
        if (job.changes.empty()) return;
        std::unique_lock lock(mutex_);
        if (synchronous_) {
            lock.unlock();
            Outcome outcome = run_job(job);
            lock.lock();
            _finish(job, std::move(outcome));
            return;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { _run(); });
        jobs_.push_back(std::move(job));
        lock.unlock();
        work_.notify_one();
    }

    std::optional<std::optional<std::string>> queued(const std::filesystem::path& file) {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) return std::nullopt;
        const auto found = queued_.find(file);
        if (found == queued_.end()) return std::nullopt;
        return found->second.text;
    }

    void wait_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

    bool in_flight() {
        std::lock_guard lock(mutex_);
        return !jobs_.empty() || busy_;
    }

    std::vector<Outcome> take_outcomes() {
        std::lock_guard lock(mutex_);
        return std::exchange(outcomes_, {});
    }

    void set_synchronous(bool synchronous) {
        wait_idle();
        std::lock_guard lock(mutex_);
        synchronous_ = synchronous;
    }

private:
    struct Queued {
        std::optional<std::string> text;
        std::uint64_t id = 0;
    };

    void _run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            // A save of one file followed at once by another of the same file: only the later is
            // written. (Never across other saves, whose order the crash states depend on.)
            while (job.changes.size() == 1 && !jobs_.empty() && jobs_.front().changes.size() == 1 &&
                   jobs_.front().changes.front().file == job.changes.front().file) {
                const bool keep = job.changes.front().keep_damaged;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                job.changes.front().keep_damaged |= keep;
            }
            busy_ = true;
            lock.unlock();
            Outcome outcome = run_job(job);
            lock.lock();
            _finish(job, std::move(outcome));
            busy_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }

    // Under the lock: readers go back to the disk for files no later save is queued for.
    void _finish(const Job& job, Outcome outcome) {
        for (const FileChange& change : job.changes) {
            const auto found = queued_.find(change.file);
            if (found != queued_.end() && found->second.id == job.id) queued_.erase(found);
        }
        outcomes_.push_back(std::move(outcome));
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::map<std::filesystem::path, Queued> queued_;
    std::vector<Outcome> outcomes_;
    std::uint64_t next_id_ = 1;
    bool busy_ = false;
    bool stop_ = false;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    bool synchronous_ = true;  // no threads to write on
#else
    bool synchronous_ = false;
#endif
    std::thread thread_;
};

SaveWriter& writer() {
    static SaveWriter w;
    return w;
}

// [SECTION] groups and the completion hook (main thread)

struct GroupState {
    int depth = 0;
    Job job;
};

GroupState& group() {
    static GroupState g;
    return g;
}

SaveCompletedHook& completed_hook() {
    static SaveCompletedHook hook;
    return hook;
}

bool queue_change(std::string_view path, std::optional<std::string> text, std::string failure_warning) {
    const auto resolved = resolve_path(path);
    if (!resolved || resolved->filename().empty()) {
        if (!failure_warning.empty()) log_warning(failure_warning);
        return false;
    }
    deliver_save_results();  // earlier failures surface before this save's own
    FileChange change{normal_file_path(*resolved), std::move(text), std::move(failure_warning), false};
    change.keep_damaged = take_damaged_mark(change.file);

    GroupState& g = group();
    if (g.depth > 0) {
        writer().show(change, g.job.id);
        for (FileChange& earlier : g.job.changes) {
            if (earlier.file != change.file) continue;
            change.keep_damaged |= earlier.keep_damaged;
            earlier = std::move(change);
            return true;
        }
        g.job.changes.push_back(std::move(change));
        return true;
    }
    Job job{writer().next_id(), {}};
    writer().show(change, job.id);
    job.changes.push_back(std::move(change));
    writer().submit(std::move(job));
    deliver_save_results();  // synchronous saves report at once
    return true;
}

}  // namespace

// [SECTION] public operations

bool queue_save(std::string_view path, std::string text, std::string failure_warning) {
    return queue_change(path, std::move(text), std::move(failure_warning));
}

bool queue_removal(std::string_view path, std::string failure_warning) {
    return queue_change(path, std::nullopt, std::move(failure_warning));
}

bool queue_ini_save(std::string_view path, const IniFile& file, std::string failure_warning) {
    // Every key and value can be written (the writer quotes what needs it), so formatting never fails.
    return queue_save(path, format_ini(file), std::move(failure_warning));
}

bool queue_json_save(std::string_view path, const nlohmann::json& value, std::string failure_warning) {
    return queue_save(path, to_json_text(value) + "\n", std::move(failure_warning));
}

SaveGroup::SaveGroup() {
    GroupState& g = group();
    if (g.depth++ == 0) g.job = Job{writer().next_id(), {}};
}

SaveGroup::~SaveGroup() {
    GroupState& g = group();
    if (--g.depth > 0) return;
    writer().submit(std::exchange(g.job, Job{}));
    deliver_save_results();  // synchronous saves report at once
}

void deliver_save_results() {
    for (const Outcome& outcome : writer().take_outcomes()) {
        for (const auto& [level, text] : outcome.messages) log_message(level, text);
        if (completed_hook() && !outcome.landed.empty()) completed_hook()(outcome.landed);
    }
}

void wait_for_saves() {
    writer().wait_idle();
    deliver_save_results();
}

bool saves_in_flight() { return writer().in_flight(); }

void set_save_completed_hook(SaveCompletedHook hook) { completed_hook() = std::move(hook); }

void set_synchronous_saves(bool synchronous) { writer().set_synchronous(synchronous); }

void prepare_save_folder(const std::filesystem::path& folder) {
    wait_for_saves();
    switch (complete_interrupted_journal(folder)) {
        case JournalRecovery::completed:
            log_info("Completed the saves interrupted in " + folder.string() + ".");
            break;
        case JournalRecovery::discarded:
            log_warning("Discarded an unreadable save journal in " + folder.string() + ".");
            break;
        case JournalRecovery::none:
            break;
    }
    if (const int removed = remove_stale_temp_files(folder); removed > 0)
        log_info("Removed " + std::to_string(removed) + " temporary files left by interrupted saves in " +
                 folder.string() + ".");
}

std::optional<std::optional<std::string>> queued_file_state(const std::filesystem::path& file) {
    return writer().queued(normal_file_path(file));
}

}  // namespace engine
