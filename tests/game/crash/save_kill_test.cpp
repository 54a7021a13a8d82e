// Crash safety: saving processes killed (SIGKILL) at random moments, hundreds of times, and the
// save folder checked after each kill as the next start finds it. A helper wins battle after
// battle as the victory saves; the game itself wins battles from an input script.
//
//   every save file reads, and is one of its versions (old or new), consistent with the others;
//   the queue holds each won battle once: none lost once it landed, none doubled;
//   no best score without its queued record, no freed location without one;
//   no temporary file or journal is left once the folder is prepared for a start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "engine/files/ini.h"
#include "engine/files/json_file.h"
#include "engine/files/save_journal.h"
#include "engine/files/save_queue.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/game/crash/save_findings.h"
#include "tests/support/short_battle_pack.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using skyrend_test::Findings;
using skyrend_test::inspect;
using skyrend_test::joined;
using skyrend_test::leftovers;
using skyrend_test::Leftovers;
using skyrend_test::load_ini;

// A process whose standard output the test reads.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

Child spawn(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    child.output = pipe_fds[0];
    return child;
}

// Kills the child (if `after` is set, once that much time has passed; counted from its "ready"
// line when `from_ready`) and waits for it; its whole output and its exit code (-1 when killed).
std::pair<std::string, int> finish(Child child, std::optional<Clock::duration> after, bool from_ready = false) {
    std::string output;
    char buffer[4096];
    if (from_ready) {
        while (output.find("ready\n") == std::string::npos) {
            const ssize_t n = read(child.output, buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    if (after) {
        std::this_thread::sleep_for(*after);
        kill(child.pid, SIGKILL);
    }
    for (ssize_t n; (n = read(child.output, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(child.output);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The last "landed N" the helper printed; 0 for none.
int last_landed(const std::string& output) {
    int landed = 0;
    for (std::size_t at = output.find("landed "); at != std::string::npos; at = output.find("landed ", at + 1))
        landed = std::max(landed, std::atoi(output.c_str() + at + 7));
    return landed;
}

class SaveKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::uint64_t seed = std::random_device{}();
        std::printf("kill-test seed %llu\n", static_cast<unsigned long long>(seed));
        rng.seed(seed);
    }
    void write_pack_ini(const std::string& text) { std::ofstream(pack.path() / "game.ini") << text; }

    skyrend_test::TempDir pack;
    skyrend_test::TempDir save;
    std::mt19937_64 rng;
};

// The helper's battles are numbered: the queue must hold exactly 1..N. The options, saved
// alone after each group, hold a battle no later than N, never earlier than one the helper
// reported as landed, and never go back.
struct BattleCount {
    int battles = 0;
    int options_battle = 0;
};

void expect_whole_battles(const Findings& found, int confirmed, BattleCount& count) {
    std::vector<int> numbers;
    for (const nlohmann::json& record : found.queue) numbers.push_back(record["stats"].value("battle", 0));
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t n = 0; n < numbers.size(); ++n)
        ASSERT_EQ(numbers[n], static_cast<int>(n) + 1) << "the queue lost or doubled a battle";
    EXPECT_GE(static_cast<int>(numbers.size()), count.battles) << "battles already on the disk were lost";
    EXPECT_GE(static_cast<int>(numbers.size()), confirmed) << "a battle reported as landed was lost";
    count.battles = static_cast<int>(numbers.size());
    const engine::IniValue* value = found.options ? found.options->find("test", "battle") : nullptr;
    const int saved = value ? static_cast<int>(engine::ini_to_int(*value, -1)) : 0;
    EXPECT_TRUE(saved <= count.battles && saved >= confirmed && saved >= count.options_battle)
        << "options.cfg holds battle " << saved << " of " << count.battles << " (" << confirmed << " landed)";
    count.options_battle = saved;
}

TEST_F(SaveKillTest, KillsAtRandomMomentsOfVictorySavesLeaveEveryFileOldOrNewAndTheQueueWhole) {
    write_pack_ini("[campaign]\nlocation_count = 3\ninitial_unlocked_count = 1\n"
                   "[location_1]\nunlocks = \"2\"\n[location_2]\nunlocks = \"3\"\n");
    const std::string pack_dir = pack.path().string(), save_dir = save.path().string();
    constexpr int KILLS = 300;
    const auto budget = Clock::now() + std::chrono::seconds(40);
    int kills = 0, kills_among_saves = 0, interrupted_groups = 0, left_temporaries = 0, confirmed = 0;
    BattleCount count;
    // Most kills fall among the saves, timed from the helper's start-up, whatever the build's
    // speed; one in eight falls anywhere from the process start (in the start-up clean-up too).
    std::uniform_int_distribution<int> delay_us(0, 30000);
    while (kills < KILLS && Clock::now() < budget) {
        const int delay = delay_us(rng);
        const bool from_ready = rng() % 8 != 0;
        auto [output, code] =
            finish(spawn({SAVE_KILL_CHILD, pack_dir, save_dir, "0"}), std::chrono::microseconds(delay), from_ready);
        ASSERT_EQ(code, -1) << "the helper ended by itself";
        ++kills;
        confirmed = std::max(confirmed, last_landed(output));
        const Leftovers left = leftovers(save.path());
        interrupted_groups += left.journal;
        left_temporaries += left.temporaries > 0;

        const Findings found = inspect(save.path());
        ASSERT_TRUE(found.problems.empty()) << "kill " << kills << " after " << delay << " us:" << joined(found.problems);
        expect_whole_battles(found, confirmed, count);
        ASSERT_FALSE(HasFailure()) << "kill " << kills << " after " << delay << " us";
        kills_among_saves += from_ready;
    }
    // And the folder those kills left still plays on.
    auto [output, code] = finish(spawn({SAVE_KILL_CHILD, pack_dir, save_dir, "3"}), std::nullopt);
    EXPECT_EQ(code, 0);
    const int before = count.battles;
    const Findings found = inspect(save.path());
    ASSERT_TRUE(found.problems.empty()) << joined(found.problems);
    expect_whole_battles(found, last_landed(output), count);
    EXPECT_EQ(count.battles, before + 3);
    const int battles = count.battles;

    std::printf("kill test: %d kills (%d timed from the start-up), %d battles landed, %d kills inside a victory "
                "group (journal left), %d kills left temporary files, all recovered\n",
                kills, kills - kills_among_saves, battles, interrupted_groups, left_temporaries);
    RecordProperty("kills", kills);
    RecordProperty("battles", battles);
    RecordProperty("interrupted_groups", interrupted_groups);
    EXPECT_GE(kills, 100) << "too few kills in the time allowed to mean much";
    EXPECT_GT(battles, 10);
    EXPECT_GT(interrupted_groups, 0) << "no kill fell inside a victory's saves";
}

// Inside a PID namespace every start is process 1: temporary names made from the id alone are
// then those another start left, and the save failed. Some names here are orphans of a killed
// start (the start-up clean-up takes them), some are held by a writer that is still alive in
// another namespace (the clean-up must spare them, and saves must go round them).
TEST_F(SaveKillTest, ARunInAPidNamespaceSavesOverWhatAKilledRunWithTheSamePidLeft) {
    if (geteuid() != 0 || system("unshare -pf --kill-child true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and unshare";
    write_pack_ini("[campaign]\nlocation_count = 3\ninitial_unlocked_count = 1\n");
    std::vector<int> held;
    for (const char* name : {"scores.cfg", "campaign.cfg", "pending_scores.json", "client_id.cfg", "options.cfg",
                             "saves.journal"}) {
        for (int n = 0; n < 128; ++n) {
            const fs::path temp = save.path() / (std::string(name) + ".tmp-1-" + std::to_string(n));
            std::ofstream(temp) << "another start's";
            if (n >= 64) continue;  // orphans
            const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
    }
    const std::string pack_dir = pack.path().string(), save_dir = save.path().string();
    for (int run = 1; run <= 2; ++run) {
        auto [output, code] = finish(spawn({"unshare", "-pf", "--kill-child", SAVE_KILL_CHILD, pack_dir, save_dir, "4"}),
                                     std::nullopt);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(last_landed(output), 4 * run);
    }
    EXPECT_EQ(leftovers(save.path()).temporaries, static_cast<int>(held.size())) << "live writers' files were spared";
    for (const int fd : held) close(fd);
    const Findings found = inspect(save.path());
    ASSERT_TRUE(found.problems.empty()) << joined(found.problems);
    BattleCount count;
    expect_whole_battles(found, 8, count);
    EXPECT_EQ(count.battles, 8);
}

// The game itself, headless, holding fire and restart so that it wins battle after battle.
TEST_F(SaveKillTest, TheGameKilledWhileWinningBattlesNeverKeepsABestWithoutItsRecord) {
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 1.0));  // won in a second
    const fs::path script = pack.path() / "win.txt";
    std::ofstream(script) << "1 press r\n1 press space\n";

    const auto run = [&](int seed, std::optional<Clock::duration> kill_after, const char* frames) {
        return finish(spawn({SKYREND_GAME, "--headless", "--scene", "Main", "--pack-dir", pack.path().string(),
                             "--save-dir", save.path().string(), "--input-script", script.string(), "--seed",
                             std::to_string(seed), "--frames", frames}),
                      kill_after);
    };
    constexpr int KILLS = 10;
    const auto budget = Clock::now() + std::chrono::seconds(25);
    std::uniform_int_distribution<int> delay_ms(200, 3500);
    std::size_t queued = 0;
    int kills = 0;
    while (kills < KILLS && Clock::now() < budget) {
        const int delay = delay_ms(rng);
        (void)run(kills, std::chrono::milliseconds(delay), "1000000");
        ++kills;
        const Findings found = inspect(save.path());
        ASSERT_TRUE(found.problems.empty()) << "kill " << kills << " after " << delay << " ms:" << joined(found.problems);
        ASSERT_GE(found.queue.size(), queued) << "a kill lost queued battles";
        queued = found.queue.size();
    }
    // A last run that ends by itself after some victories.
    auto [output, code] = run(99, std::nullopt, "1500");
    EXPECT_EQ(code, 0);
    const Findings found = inspect(save.path());
    ASSERT_TRUE(found.problems.empty()) << joined(found.problems);
    EXPECT_GT(found.queue.size(), queued) << "the game won no battle";
    ASSERT_TRUE(found.scores.has_value());
    std::printf("game kill test: %d kills of the game, %zu battles queued\n", kills, found.queue.size());
    RecordProperty("game_kills", kills);
}

}  // namespace
