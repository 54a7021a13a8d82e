/*
 * Checks a claimed score by replaying the battle with the game in a resource-limited child process
 * and comparing what it prints with the claim. submit queues a job or answers busy at once; worker
 * threads take jobs in order, and verify_now writes the replay to a private folder, runs the game
 * and passes its exit code and output to judge_replay_output. The mutex guards the queue and the
 * stop flag but is not held during a run, so workers play in parallel. A busy result means that no
 * check took place and the record can be sent again.
 */
#include "server/replay_verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace skyrend::server {

namespace {
namespace fs = std::filesystem;

constexpr std::size_t MAX_OUTPUT = 64 * 1024;  // the game's output kept from one run

ReplayCheckResult refused(std::string reason) { return {ReplayCheck::refused, std::move(reason)}; }

/// The last line of `output` starting with `prefix`, without it; empty when none.
std::string last_line_after(const std::string& output, const std::string& prefix) {
    // Later matches overwrite earlier ones, so the last such line the game printed counts.
    std::istringstream in(output);
    std::string line, found;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    return found;
}

/// A private folder for one run, removed with what the game left in it.
class RunFolder {
public:
    RunFolder() {
        // mkdtemp fills in the six X in place and creates the folder for this user only. If it
        // fails, path_ stays empty, and the caller must test for that.
        std::string pattern = (fs::temp_directory_path() / "skyrend-verify-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~RunFolder() {
        std::error_code e;
        if (!path_.empty()) fs::remove_all(path_, e);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ProcessResult {
    // False when the pipe or the fork failed; a failed exec still counts as started and shows as
    // exit code 127.
    bool started = false;
    bool killed = false;   ///< past a limit, or ended by a signal (a crash)
    int exit_code = -1;
    std::string output;
};

ProcessResult run_game(const ReplayVerifierOptions& o, const fs::path& replay, const fs::path& save) {
    ProcessResult r;
    // Every argument is ours or a path we made: nothing from the request reaches them.
    std::vector<std::string> args = {o.game_binary, "--headless", "--no-draw", "--replay", replay.string(),
                                     "--pack-dir", o.pack_dir, "--save-dir", save.string()};
    // Built before the fork, because the child must not allocate. The pointers lead into `args`,
    // which must not change from here on.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipe_fds[2];
    // O_CLOEXEC also covers a child that another worker forks meanwhile: a write end inherited
    // there would delay the end of file that the read loop waits for.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return r;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return r;
    }
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        const rlimit cpu{static_cast<rlim_t>(o.cpu_seconds), static_cast<rlim_t>(o.cpu_seconds + 1)};
        // The soft limit raises SIGXCPU; the hard one, a second later, kills a game that survives
        // it.
        setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
        // (Not under AddressSanitizer: it reserves terabytes of address space for its shadow, so
        // a sanitized game would die before its first frame; the CPU and wall limits still hold.)
        const rlimit memory{static_cast<rlim_t>(o.memory_bytes), static_cast<rlim_t>(o.memory_bytes)};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        const int null_in = open("/dev/null", O_RDONLY);
        if (null_in >= 0) dup2(null_in, STDIN_FILENO);
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and buffered output that the child copied from the parent.
        _exit(127);
    }
    // With the parent's own write end open, read would never report end of file.
    close(pipe_fds[1]);
    r.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.wall_seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            r.killed = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        // Waits a second at most, which also keeps the value within poll's int; the deadline is
        // tested again after each wait.
        const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the game closed its output: it has ended
        // Reading goes on past the cap and drops the rest, because a full pipe would block the
        // game. The size is tested before the append, so the text can end up to 4,095 bytes over
        // the cap.
        if (r.output.size() < MAX_OUTPUT) r.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) r.killed = true;
    else if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    return r;
}
}  // namespace

// Only exit code 0 together with a "played as recorded" line gets as far as the claim. Location,
// outcome, daily date, difficulty and score are then compared in that order, and the first
// difference becomes the reason.
ReplayCheckResult judge_replay_output(int exit_code, const std::string& output, const ReplayClaim& claim) {
    if (exit_code == 2) {
        // "skyrend: FILE: reason": the file could not be played with this service's game.
        std::string reason = last_line_after(output, "skyrend: ");
        if (const auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        return refused(reason.empty() ? "the replay cannot be played" : reason);
    }
    const std::string mismatch = last_line_after(output, "replay: did not play as recorded: ");
    if (!mismatch.empty() || exit_code == 1)
        return refused(mismatch.empty() ? "the replay did not play as recorded" : mismatch);
    const std::string played = last_line_after(output, "replay: played as recorded: ");
    if (exit_code != 0 || played.empty()) return refused("the replay could not be played");
    char outcome[16] = {};
    long long score = 0;
    unsigned frames = 0;
    int location = 0;
    // The width of 15 leaves room for the terminator in `outcome`. "won, score 1200, 900 frames,
    // location 3" fills all four values; any other count means the line has another form.
    if (std::sscanf(played.c_str(), "%15[a-z], score %lld, %u frames, location %d", outcome, &score, &frames,
                    &location) != 4)
        return refused("the replay could not be played");
    if (location != claim.location)
        return refused("the replay is of location " + std::to_string(location) + ", not " +
                       std::to_string(claim.location));
    if (std::string(outcome) != claim.outcome)
        return refused(std::string("the replay's battle was ") + outcome + ", not " + claim.outcome);
    // The game names the day of a daily challenge's battle after the location.
    const auto daily_at = played.find(", daily ");
    // Skips the 8 characters of ", daily " and takes the 10 of a YYYY-MM-DD date. A battle without
    // one gives "", which matches only a claim with an empty date.
    const std::string daily = daily_at == std::string::npos ? std::string() : played.substr(daily_at + 8, 10);
    if (daily != claim.daily_date)
        return refused(daily.empty() ? "the replay is not of the daily challenge of " + claim.daily_date
                       : claim.daily_date.empty() ? "the replay is of the daily challenge, not the campaign"
                                                  : "the replay is of the daily challenge of " + daily + ", not " +
                                                        claim.daily_date);
    // The board ranks NORMAL battles only: a gentler one is never a record here.
    if (const auto at = played.find(", difficulty "); at != std::string::npos)
        return refused("the replay was fought at " + played.substr(at + 13) + ", not normal");
    if (score != claim.score)
        return refused("the replay scores " + std::to_string(score) + ", not " + std::to_string(claim.score));
    return {ReplayCheck::verified, ""};
}

ReplayVerifier::ReplayVerifier(ReplayVerifierOptions options) : options_(std::move(options)) {
    // At least one worker, or queued jobs would wait until shutdown for an answer.
    const int n = options_.workers < 1 ? 1 : options_.workers;
    for (int i = 0; i < n; ++i) workers_.emplace_back([this] { _work(); });
}

ReplayVerifier::~ReplayVerifier() {
    {
        // Set under the mutex, so that a worker between testing the flag and going to sleep cannot
        // miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
    // Workers finish the run they are in and take no further job. Once they are joined none of
    // them touches the queue, so the jobs left over are answered without the lock.
    for (auto& job : queue_) job.done({ReplayCheck::busy, "the service is stopping; send it again later"});
}

std::future<ReplayCheckResult> ReplayVerifier::submit(std::string replay_bytes, ReplayClaim claim) {
    // std::function needs a copyable callable and a promise can only be moved, hence the shared
    // pointer.
    auto answer = std::make_shared<std::promise<ReplayCheckResult>>();
    auto future = answer->get_future();
    submit(std::move(replay_bytes), claim, [answer](ReplayCheckResult r) { answer->set_value(std::move(r)); });
    return future;
}

void ReplayVerifier::submit(std::string replay_bytes, ReplayClaim claim, std::function<void(ReplayCheckResult)> done) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_ && queue_.size() < static_cast<std::size_t>(options_.queue_limit < 0 ? 0 : options_.queue_limit)) {
            queue_.push_back(Job{std::move(replay_bytes), claim, std::move(done)});
            wake_.notify_one();
            return;
        }
    }
    // Called on the submitter's thread after the lock is released, so `done` may call submit
    // again; an accepted job is answered later by a worker or the destructor.
    done({ReplayCheck::busy, "too many replays are being checked; send it again later"});
}

void ReplayVerifier::_work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over a filled queue; the destructor answers what remains.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job.done(verify_now(job.bytes, job.claim));
    }
}

ReplayCheckResult ReplayVerifier::verify_now(const std::string& replay_bytes, const ReplayClaim& claim) const {
    if (replay_bytes.empty()) return refused("the record has no replay");
    if (replay_bytes.size() > options_.max_replay_bytes) return refused("the replay is too big");
    RunFolder folder;
    if (folder.path().empty()) return {ReplayCheck::busy, "no room to check the replay; send it again later"};
    const fs::path file = folder.path() / "submitted.skyreplay";
    const fs::path save = folder.path() / "save";
    std::error_code e;
    fs::create_directories(save, e);
    {
        // The inner scope closes the file, and so flushes it, before the game opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(replay_bytes.data(), static_cast<std::streamsize>(replay_bytes.size()));
        if (!out) return {ReplayCheck::busy, "no room to check the replay; send it again later"};
    }
    const ProcessResult run = run_game(options_, file, save);
    if (!run.started) return {ReplayCheck::busy, "the replay could not be checked now; send it again later"};
    // A killed run may have printed part of its output, so it is refused before any of that is
    // judged.
    if (run.killed) return refused("the replay could not be played (it ran too long or the game failed on it)");
    return judge_replay_output(run.exit_code, run.output, claim);
}

}  // namespace skyrend::server
