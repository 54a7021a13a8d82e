/*
 * Turns the batch writer's per-item answer, an optional bool, into a WriteOutcome, and builds the
 * future form of write() on the callback form, so both share one queue and one mapping.
 */
#include "server/submission_writer.h"

namespace skyrend::server {

// The batch lambda keeps a reference to `database`, so the database must outlive this object.
SubmissionWriter::SubmissionWriter(ScoreDatabase& database, std::size_t max_batch,
                                   BatchWriter<StoredSubmission, bool>::Observer observer,
                                   BatchWriter<StoredSubmission, bool>::ErrorSink on_error)
    : writer_([&database](const std::vector<StoredSubmission>& batch) { return database.insert_submissions(batch); },
              max_batch, std::move(observer), std::move(on_error)) {}

void SubmissionWriter::write(StoredSubmission submission, std::function<void(WriteOutcome)> done) {
    writer_.write(std::move(submission), [done = std::move(done)](std::optional<bool> stored) {
        done(!stored ? WriteOutcome::failed : *stored ? WriteOutcome::stored : WriteOutcome::duplicate);
    });
}

std::future<WriteOutcome> SubmissionWriter::write(StoredSubmission submission) {
    // std::function needs a copyable callable and a promise can only be moved, so the lambda
    // shares ownership of it.
    auto promise = std::make_shared<std::promise<WriteOutcome>>();
    std::future<WriteOutcome> answer = promise->get_future();
    write(std::move(submission), [promise](WriteOutcome outcome) { promise->set_value(outcome); });
    return answer;
}

}  // namespace skyrend::server
