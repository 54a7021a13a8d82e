#pragma once
// Group commit of submissions: one writer thread stores whatever has gathered in one
// transaction and then answers each. A submission is answered only once its transaction has
// committed, so an "ok" is never lost to a crash, and many submissions share one disk sync.
//
//   SubmissionWriter writer(database);
//   writer.write(stored, [](WriteOutcome outcome) { ... });   // on the writer thread
//   switch (writer.write(stored).get()) { case WriteOutcome::stored: ... }
//   writer.stop();   // stores what was handed in, then ends the thread
#include <cstddef>
#include <functional>
#include <future>

#include "server/batch_writer.h"
#include "server/score_database.h"

namespace skyrend::server {

enum class WriteOutcome {
    stored,     ///< new, and committed
    duplicate,  ///< its submission_id was already stored; nothing changed
    failed,     ///< the database refused or could not be reached; nothing stored
};

class SubmissionWriter {
public:
    /// `max_batch`: most submissions in one transaction. `observer` hears of every batch.
    explicit SubmissionWriter(ScoreDatabase& database, std::size_t max_batch = 512,
                              BatchWriter<StoredSubmission, bool>::Observer observer = {},
                              BatchWriter<StoredSubmission, bool>::ErrorSink on_error = {});

    /// Queues one submission; `done` runs once it is committed or has failed.
    void write(StoredSubmission submission, std::function<void(WriteOutcome)> done);
    /// The same, as a future.
    std::future<WriteOutcome> write(StoredSubmission submission);

    /// Stores everything already queued, then ends the writer thread. Idempotent.
    void stop() { writer_.stop(); }
    /// Submissions waiting for the writer.
    std::size_t queued() const { return writer_.queued(); }

private:
    BatchWriter<StoredSubmission, bool> writer_;
};

}  // namespace skyrend::server
