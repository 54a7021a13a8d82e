/*
 * Plays a list of battles by starting one game process per job and keeping up to settings.jobs of
 * them alive. run_battles is a single-threaded loop: fill the free slots, reap one finished child,
 * and otherwise kill overdue ones and sleep briefly. The running map ties a child's pid to its job
 * index, so battles may finish in whatever order while outcomes stays in job order. A battle talks
 * back through files in its own folder: report.ini holds the result, and log.txt helps to explain
 * a failure. The folder is removed after that.
 */
#include "app/balance/balance_runner.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Running {
    std::size_t index;
    fs::path folder;
    Clock::time_point started;
};

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts one battle; the child's pid, or -1 with `error` set.
pid_t spawn_battle(const BattleJob& job, const fs::path& folder, const RunnerSettings& settings, std::string& error) {
    std::vector<std::string> args = {settings.game_path, "--headless", "--no-draw", "--autoplay", job.strategy,
                                     "--location", std::to_string(job.location), "--seed", std::to_string(job.seed),
                                     "--save-dir", (folder / "save").string(),
                                     "--battle-report", (folder / "report.ini").string()};
    if (!settings.pack_dir.empty()) {
        args.push_back("--pack-dir");
        args.push_back(settings.pack_dir);
    }
    if (!settings.difficulty.empty()) {
        args.push_back("--difficulty");
        args.push_back(settings.difficulty);
    }
    // These pointers lead into the strings of args, so args must not change from here until
    // posix_spawn returns. The null entry marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (folder / "log.txt").string();
    // The actions run in the order they were added: stdout goes to the log first, then stderr
    // becomes a copy of it, so both end up in the same file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, settings.game_path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself; errno is not the place to look.
    if (rc != 0) {
        error = "cannot start " + settings.game_path + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

// The last line of the battle's log, to say why it failed.
std::string log_tail(const fs::path& folder) {
    const auto text = read_file(folder / "log.txt");
    if (!text || text->empty()) return "";
    std::string t = *text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const auto nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

}  // namespace

std::vector<BattleOutcome> run_battles(const std::vector<BattleJob>& jobs, const RunnerSettings& settings,
                                       const std::function<void(std::size_t, std::size_t)>& progress) {
    std::vector<BattleOutcome> outcomes(jobs.size());
    std::map<pid_t, Running> running;
    std::size_t next = 0, done = 0;
    // With less than one slot nothing would start and the loop would never end.
    const int width = std::max(1, settings.jobs);

    auto finish = [&](pid_t pid, int status) {
        const auto it = running.find(pid);
        if (it == running.end()) return;
        BattleOutcome& out = outcomes[it->second.index];
        const fs::path folder = it->second.folder;
        running.erase(it);
        const auto text = read_file(folder / "report.ini");
        // A report that parses decides the outcome; the exit status is used just to explain a
        // missing or unreadable one.
        if (text) out.report = skyrend::BattleReport::parse(*text);
        if (!out.report) {
            std::ostringstream why;
            if (WIFSIGNALED(status)) why << "killed by signal " << WTERMSIG(status);
            else why << "exit code " << WEXITSTATUS(status);
            const std::string tail = log_tail(folder);
            if (!tail.empty()) why << " (" << tail << ")";
            out.error = text ? "unreadable report; " + why.str() : "no report; " + why.str();
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
        ++done;
        if (progress) progress(done, jobs.size());
    };

    while (done < jobs.size()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < width) {
            const std::size_t index = next++;
            // Stored before the start, so a battle that cannot start still tells which job it was.
            outcomes[index].job = jobs[index];
            const fs::path folder = fs::path(settings.work_dir) / ("battle_" + std::to_string(index));
            std::error_code ec;
            fs::create_directories(folder / "save", ec);
            std::string error;
            const pid_t pid = ec ? -1 : spawn_battle(jobs[index], folder, settings, error);
            if (pid < 0) {
                outcomes[index].error = ec ? "cannot make " + folder.string() + ": " + ec.message() : error;
                ++done;
                if (progress) progress(done, jobs.size());
                continue;
            }
            running.emplace(pid, Running{index, folder, Clock::now()});
        }
        if (running.empty()) continue;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            finish(pid, status);
            // Back to the top without sleeping, to refill the free slot at once.
            continue;
        }
        // Nothing finished yet: kill what has run too long, then look again shortly.
        const auto now = Clock::now();
        // The kill is just a signal; the child stays in running until waitpid reaps it in a later
        // round, where finish handles it like other endings.
        for (const auto& [child, r] : running)
            if (std::chrono::duration<double>(now - r.started).count() > settings.timeout_seconds) kill(child, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outcomes;
}
