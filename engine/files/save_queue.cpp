#include "engine/files/save_queue.h"

#include <condition_variable>
#include <algorithm>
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
    bool group = false;         // written through the journal, even with one file
    bool retry = false;         // failed before: its warnings were logged then
    bool owns_journal = false;  // the folder's journal is this group's, left by a part that landed
};

struct Outcome {
    std::vector<std::pair<LogLevel, std::string>> messages;
    std::vector<std::filesystem::path> landed;
    std::vector<std::size_t> failed;  // indexes into the job's changes
    bool journal_left = false;
};

std::filesystem::path journal_path(const std::filesystem::path& folder) { return folder / JOURNAL_FILE_NAME; }

// Runs on the save thread (or inline when saves are synchronous): the only place that writes.
Outcome run_job(const Job& job) {
    Outcome outcome;
    const std::filesystem::path folder = job.changes.front().file.parent_path();
    std::error_code error;
    // A group that landed in part holds the folder until it is completed: a save written past
    // its journal would be undone when the next start completes it.
    if (!job.owns_journal && std::filesystem::exists(journal_path(folder), error)) {
        for (std::size_t n = 0; n < job.changes.size(); ++n) outcome.failed.push_back(n);
    } else {
        const std::int64_t now = unix_time_seconds();
        for (const FileChange& change : job.changes) {
            if (!change.keep_damaged) continue;
            if (const auto kept = keep_damaged_file(change.file, now))
                outcome.messages.emplace_back(LogLevel::warning, "Kept the damaged file " + change.file.string() +
                                                                     " as " + kept->string() + ".");
        }
        if (job.group) {
            std::vector<JournalEntry> entries;
            for (const FileChange& change : job.changes)
                entries.push_back({change.file.filename().string(), change.text});
            const std::vector<std::string> failed = write_files_together(folder, entries);
            for (std::size_t n = 0; n < job.changes.size(); ++n)
                if (std::find(failed.begin(), failed.end(), entries[n].name) != failed.end()) outcome.failed.push_back(n);
            outcome.journal_left = !failed.empty() && std::filesystem::exists(journal_path(folder), error);
        } else {
            const FileChange& change = job.changes.front();
            const bool ok = change.text ? write_text_file(change.file.string(), *change.text)
                                        : remove_file(change.file.string());
            if (!ok) outcome.failed.push_back(0);
        }
    }
    for (std::size_t n = 0; n < job.changes.size(); ++n) {
        const bool failed = std::find(outcome.failed.begin(), outcome.failed.end(), n) != outcome.failed.end();
        if (!failed) outcome.landed.push_back(job.changes[n].file);
        else if (!job.retry && !job.changes[n].failure_warning.empty())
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
        _forget_held_superseded_by(job);
        if (!enabled_) {
            held_.push_back(std::move(job));  // shown to readers, never written
            return;
        }
        _requeue_held();
        jobs_.push_back(std::move(job));
        _start(lock);
    }

    // Failed saves go again, in their order, before anything queued later.
    void retry_held() {
        std::unique_lock lock(mutex_);
        if (!enabled_ || held_.empty()) return;
        _requeue_held();
        _start(lock);
    }

    // A group that must land before anything else in its folder (a start-up that could not
    // complete the group a kill interrupted).
    void hold(Job job) {
        std::lock_guard lock(mutex_);
        for (const FileChange& change : job.changes) queued_[change.file] = {change.text, job.id};
        held_.push_back(std::move(job));
    }

    void forget_held() {
        std::lock_guard lock(mutex_);
        for (const Job& job : held_) _unshow(job);
        held_.clear();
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

    std::size_t held_count() {
        std::lock_guard lock(mutex_);
        return held_.size();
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

    void set_enabled(bool enabled) {
        wait_idle();
        std::lock_guard lock(mutex_);
        enabled_ = enabled;
    }

    bool enabled() {
        std::lock_guard lock(mutex_);
        return enabled_;
    }

private:
    struct Queued {
        std::optional<std::string> text;
        std::uint64_t id = 0;
    };

    // Under the lock: runs what is queued, inline when saves are synchronous.
    void _start(std::unique_lock<std::mutex>& lock) {
        if (synchronous_) {
            while (!jobs_.empty()) {
                Job job = std::move(jobs_.front());
                jobs_.pop_front();
                if (!_still_current(job)) continue;
                lock.unlock();
                Outcome outcome = run_job(job);
                lock.lock();
                _finish(std::move(job), std::move(outcome));
            }
            return;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { _run(); });
        lock.unlock();
        work_.notify_one();
    }

    void _requeue_held() {
        for (Job& held : held_) {
            held.retry = true;
            jobs_.push_back(std::move(held));
        }
        held_.clear();
    }

    // A failed save that a later save of the same file replaces need not be tried again; a
    // group keeps its other files. (Not a group whose journal is on the disk: the journal names
    // the file, and everything waits behind that group anyway.)
    void _forget_held_superseded_by(const Job& later) {
        for (Job& held : held_) {
            if (held.owns_journal) continue;
            std::erase_if(held.changes, [&](const FileChange& change) {
                return std::any_of(later.changes.begin(), later.changes.end(),
                                   [&](const FileChange& other) { return other.file == change.file; });
            });
        }
        std::erase_if(held_, [](const Job& held) { return held.changes.empty(); });
    }

    // Under the lock: a failed save tried again is written only where no later save of the file
    // was queued since (it would put back an older text). Not a group whose journal is on the
    // disk: that journal is completed as it stands.
    bool _still_current(Job& job) {
        if (!job.retry || job.owns_journal) return true;
        std::erase_if(job.changes, [&](const FileChange& change) {
            const auto found = queued_.find(change.file);
            return found == queued_.end() || found->second.id != job.id;
        });
        return !job.changes.empty();
    }

    void _run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            if (!_still_current(job)) {
                if (jobs_.empty()) idle_.notify_all();
                continue;
            }
            // A save of one file followed at once by another of the same file: only the later is
            // written. (Never across other saves, whose order the crash states depend on.)
            while (!job.group && !jobs_.empty() && !jobs_.front().group &&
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
            _finish(std::move(job), std::move(outcome));
            busy_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }

    void _unshow(const Job& job) {
        for (const FileChange& change : job.changes) {
            const auto found = queued_.find(change.file);
            if (found != queued_.end() && found->second.id == job.id) queued_.erase(found);
        }
    }

    // Under the lock. Readers go back to the disk for the files that landed (unless a later save
    // is queued for them). What failed is kept, shown to readers as if it had landed, and tried
    // again before the next save: a full disk loses nothing the game still runs with.
    void _finish(Job job, Outcome outcome) {
        if (outcome.failed.empty()) {
            _unshow(job);
            outcomes_.push_back(std::move(outcome));
            return;
        }
        // The journal names every file of the group: then all of them go again.
        const bool owns_journal = job.owns_journal || outcome.journal_left;
        Job held{job.id, {}, job.group, true, owns_journal};
        Job landed{job.id, {}, job.group, false, false};
        for (std::size_t n = 0; n < job.changes.size(); ++n) {
            const bool failed = std::find(outcome.failed.begin(), outcome.failed.end(), n) != outcome.failed.end();
            FileChange& change = job.changes[n];
            change.keep_damaged = false;  // kept aside already, before the first attempt
            (failed || owns_journal ? held : landed).changes.push_back(std::move(change));
        }
        _unshow(landed);
        _forget_held_superseded_by(held);
        held_.push_back(std::move(held));
        outcomes_.push_back(std::move(outcome));
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::vector<Job> held_;  // failed (or not to be written), oldest first
    std::map<std::filesystem::path, Queued> queued_;
    std::vector<Outcome> outcomes_;
    std::uint64_t next_id_ = 1;
    bool busy_ = false;
    bool stop_ = false;
    bool enabled_ = true;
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
        // One journal lands a group, and a journal lives in one folder: a file elsewhere could
        // land without the others, so it is refused rather than joined and silently apart.
        if (!g.job.changes.empty() && change.file.parent_path() != g.job.changes.front().file.parent_path()) {
            log_error("A save group holds the files of one folder: " + change.file.string() +
                      " is not in " + g.job.changes.front().file.parent_path().string() + ", so it was not saved.");
            if (!change.failure_warning.empty()) log_warning(change.failure_warning);
            if (change.keep_damaged) note_damaged_file(change.file.string());  // still to keep aside
            return false;
        }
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
    Job job = std::exchange(g.job, Job{});
    job.group = job.changes.size() > 1;
    writer().submit(std::move(job));
    deliver_save_results();  // synchronous saves report at once
}

void deliver_save_results() {
    for (const Outcome& outcome : writer().take_outcomes()) {
        for (const auto& [level, text] : outcome.messages) log_message(level, text);
        if (completed_hook() && !outcome.landed.empty()) completed_hook()(outcome.landed);
    }
}

void wait_for_saves() {
    writer().retry_held();  // a full disk may have room again
    writer().wait_idle();
    deliver_save_results();
}

bool saves_in_flight() { return writer().in_flight(); }

void set_save_completed_hook(SaveCompletedHook hook) { completed_hook() = std::move(hook); }

void set_synchronous_saves(bool synchronous) { writer().set_synchronous(synchronous); }

void set_saves_enabled(bool enabled) { writer().set_enabled(enabled); }

bool saves_enabled() { return writer().enabled(); }

std::size_t failed_saves_held() { return writer().held_count(); }

void forget_failed_saves() { writer().forget_held(); }

void prepare_save_folder(const std::filesystem::path& folder) {
    wait_for_saves();
    switch (complete_interrupted_journal(folder)) {
        case JournalRecovery::completed:
            log_info("Completed the saves interrupted in " + folder.string() + ".");
            break;
        case JournalRecovery::discarded:
            log_warning("Discarded an unreadable save journal in " + folder.string() + ".");
            break;
        case JournalRecovery::incomplete:
            if (const auto entries = read_journal(folder)) {
                // Readers see the group as landed, and it goes before any other save.
                Job job{writer().next_id(), {}, true, true, true};
                for (const JournalEntry& entry : *entries)
                    job.changes.push_back({normal_file_path(folder / entry.name), entry.text,
                                           "Could not save " + (folder / entry.name).string() + ".", false});
                if (!job.changes.empty()) writer().hold(std::move(job));
            }
            log_warning("Could not complete the saves interrupted in " + folder.string() +
                        " (is the disk full?); they are tried again before the next save.");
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
