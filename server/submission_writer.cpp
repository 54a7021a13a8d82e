#include "server/submission_writer.h"

#include <cstdio>
#include <vector>

namespace skyrend::server {

SubmissionWriter::SubmissionWriter(ScoreDatabase& database, std::size_t max_batch)
    : database_(database), max_batch_(max_batch == 0 ? 1 : max_batch), thread_([this] { _run(); }) {}

SubmissionWriter::~SubmissionWriter() { stop(); }

std::future<WriteOutcome> SubmissionWriter::write(StoredSubmission submission) {
    Pending pending{std::move(submission), {}};
    std::future<WriteOutcome> answer = pending.answer.get_future();
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            pending.answer.set_value(WriteOutcome::failed);
            return answer;
        }
        queue_.push_back(std::move(pending));
    }
    wake_.notify_one();
    return answer;
}

void SubmissionWriter::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void SubmissionWriter::_run() {
    std::vector<Pending> batch;
    std::vector<StoredSubmission> submissions;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and everything handed in is answered
            while (!queue_.empty() && batch.size() < max_batch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        submissions.clear();
        for (auto& pending : batch) submissions.push_back(pending.submission);
        try {
            const std::vector<bool> stored = database_.insert_submissions(submissions);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                batch[i].answer.set_value(stored[i] ? WriteOutcome::stored : WriteOutcome::duplicate);
            }
        } catch (const SqlError& error) {
            std::fprintf(stderr, "skyrend-server: could not store %zu submission(s): %s\n", batch.size(), error.what());
            for (auto& pending : batch) pending.answer.set_value(WriteOutcome::failed);
        }
        batch.clear();
    }
}

}  // namespace skyrend::server
