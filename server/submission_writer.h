#pragma once
// Group commit: request threads hand their submissions to one writer thread, which stores
// whatever has gathered in one transaction and then answers each. A submission is answered
// only once its transaction has committed, so an "ok" is never lost to a crash, and many
// submissions share the cost of one disk sync.
//
//   SubmissionWriter writer(database);
//   switch (writer.write(stored).get()) { case WriteOutcome::stored: ... }
//   writer.stop();   // stores what was handed in, then ends the thread
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "server/score_database.h"

namespace skyrend::server {

enum class WriteOutcome {
    stored,     ///< new, and committed
    duplicate,  ///< its submission_id was already stored; nothing changed
    failed,     ///< the database refused or could not be reached; nothing stored
};

class SubmissionWriter {
public:
    /// `max_batch`: most submissions in one transaction.
    explicit SubmissionWriter(ScoreDatabase& database, std::size_t max_batch = 512);
    ~SubmissionWriter();
    SubmissionWriter(const SubmissionWriter&) = delete;
    SubmissionWriter& operator=(const SubmissionWriter&) = delete;

    /// Queues one submission; the future is ready once it is committed or has failed. After
    /// stop() the answer is `failed` at once.
    std::future<WriteOutcome> write(StoredSubmission submission);

    /// Stores everything already queued, then ends the writer thread. Idempotent.
    void stop();

private:
    struct Pending {
        StoredSubmission submission;
        std::promise<WriteOutcome> answer;
    };
    void _run();

    ScoreDatabase& database_;
    std::size_t max_batch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace skyrend::server
