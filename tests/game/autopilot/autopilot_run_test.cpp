// The autopilot playing whole battles in the real game (`skyrend --headless --no-draw
// --autoplay`), and the report it leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/autopilot/autopilot_skills.h"
#include "game/autopilot/battle_report.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/support/short_battle_pack.h"

// Runs the built game as a child process and judges it from outside, by its exit status, its
// battle report and its score save. play() goes through the shell and waits for the battle to end;
// the SIGTERM test spawns the game directly because it needs the process id while the battle is
// running. Two further tests stay in this process and check the report's text format and the table
// of autopilot plans.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a report or save that was never written
// shows up as "" and not as an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The score save without its dates: the rest is the saved record of the battle.
std::string without_dates(const std::string& text) {
    // Two runs of the same battle are saved at different moments, so the dates have to go before
    // the texts are compared. For example "[location_dates]", "1=x", "[a]", "date=y", "b=2"
    // becomes "[location_dates]", "[a]", "b=2".
    std::istringstream in(text);
    std::string line, out, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') section = line;
        if (section == "[location_dates]" && line.front() != '[') continue;
        if (line.rfind("date=", 0) == 0) continue;
        out += line + "\n";
    }
    return out;
}

// What one finished run left behind; a text is empty when its file was not written.
struct Played {
    int exit_code = -1;
    std::string report;
    std::string scores;
};

// One battle at location 1 in a fresh save folder.
Played play(const std::string& strategy, int seed, const skyrend_test::TempDir& dir, const std::string& name) {
    // Save folder, report and log are all named after `name`, so several runs can share one
    // temporary folder as long as their names differ.
    const fs::path save = dir.path() / (name + "_save");
    const fs::path report = dir.path() / (name + ".ini");
    fs::create_directories(save);
    const std::string command = std::string("'") + SKYREND_GAME_BINARY + "' --headless --no-draw --autoplay " +
                                strategy + " --location 1 --seed " + std::to_string(seed) + " --save-dir '" +
                                save.string() + "' --battle-report '" + report.string() + "' > '" +
                                (dir.path() / (name + ".log")).string() + "' 2>&1";
    Played p;
    // Blocks until the game ends. The value is the wait status and not the bare exit code: 0 still
    // stands for a normal exit with 0, which is the one value the tests compare it with.
    p.exit_code = std::system(command.c_str());
    p.report = read_file(report);
    p.scores = read_file(save / "scores.cfg");
    return p;
}

TEST(AutopilotRun, TheSameSeedAndSkillPlayTheSameBattleByteForByte) {
    skyrend_test::TempDir dir;
    const Played first = play("expert", 11, dir, "first");
    const Played again = play("expert", 11, dir, "again");
    const Played other = play("expert", 12, dir, "other");
    ASSERT_EQ(first.exit_code, 0);
    ASSERT_EQ(again.exit_code, 0);
    const auto report = skyrend::BattleReport::parse(first.report);
    ASSERT_TRUE(report.has_value()) << first.report;
    // Only a won battle writes a record, so without a win there would be no saved statistics to
    // compare.
    ASSERT_TRUE(report->won) << "an expert frees location 1, so the battle is saved\n" << first.report;
    EXPECT_GT(report->shots_fired, 0);
    EXPECT_EQ(report->strategy, "expert");
    EXPECT_EQ(report->seed, 11u);

    // Compared without any filtering, although the two runs use different folders: the report must
    // not hold a time, a date or a path.
    EXPECT_EQ(first.report, again.report);
    // Makes sure a record was saved at all; two saves without one could match for the wrong
    // reason.
    ASSERT_NE(first.scores.find("location_stats_json"), std::string::npos) << first.scores;
    EXPECT_EQ(without_dates(first.scores), without_dates(again.scores));
    // Another seed is another battle.
    EXPECT_NE(first.report, other.report);
}

// Four battles, two strategies with two seeds each, so that the loss does not hang on one lucky or
// unlucky seed.
TEST(AutopilotRun, DoingNothingAndSweepingBlindBothLoseLocationOne) {
    skyrend_test::TempDir dir;
    for (const char* strategy : {"idle", "sweep"}) {
        for (int seed : {1, 2}) {
            const Played p = play(strategy, seed, dir, std::string(strategy) + std::to_string(seed));
            ASSERT_EQ(p.exit_code, 0) << strategy;
            const auto report = skyrend::BattleReport::parse(p.report);
            ASSERT_TRUE(report.has_value()) << strategy << "\n" << p.report;
            EXPECT_FALSE(report->won) << strategy << " with seed " << seed << "\n" << p.report;
            EXPECT_EQ(p.scores.find("location_stats_json"), std::string::npos) << "a lost battle saves no record";
        }
    }
}

TEST(BattleReportText, ReadsBackWhatItWritesAndRefusesAnythingElse) {
    skyrend::BattleReport r;
    r.location = 4;
    r.strategy = "average";
    // The largest 64-bit unsigned value, 2^64 - 1: reading it through a signed number or a double
    // would not give it back.
    r.seed = 18446744073709551615ull;
    r.won = true;
    r.final_score = 1234;
    // 62.5 and 3.25 are exact in binary, so rounding cannot blur the comparison.
    r.hull_percent = 62.5;
    r.clear_out_seconds = 3.25;
    r.best_streak = 9;
    const std::string text = r.to_text();
    const auto back = skyrend::BattleReport::parse(text);
    ASSERT_TRUE(back.has_value()) << text;
    // Comparing the rewritten text covers whatever fields to_text() writes, without naming them
    // one by one.
    EXPECT_EQ(back->to_text(), text);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_TRUE(back->won);
    // Each bad text breaks one thing: nothing there, a foreign section, a report cut in half, and
    // a flag that is neither true nor false. The 8 is the length of "won=true"; replace() works on
    // a copy and throws if that text is not found.
    for (const std::string& bad : {std::string(""), std::string("[other]\n"), text.substr(0, text.size() / 2),
                                  std::string(text).replace(text.find("won=true"), 8, "won=yes")})
        EXPECT_FALSE(skyrend::BattleReport::parse(bad).has_value()) << bad;
}

TEST(AutopilotPlans, EverySkillHasAHumanLimitAndTheFixedStrategiesAreKnown) {
    for (const char* name : {"novice", "average", "expert"}) {
        const auto* plan = skyrend::find_autopilot_plan(name);
        ASSERT_NE(plan, nullptr) << name;
        EXPECT_EQ(plan->strategy, skyrend::AutopilotStrategy::skill);
        EXPECT_GT(plan->skill.reaction_seconds, 0.1) << name << ": nobody reacts at once";
        EXPECT_GT(plan->skill.aim_error_degrees, 0.0) << name << ": nobody aims perfectly";
    }
    // Worse skills react later and aim wider.
    const auto& novice = skyrend::find_autopilot_plan("novice")->skill;
    const auto& expert = skyrend::find_autopilot_plan("expert")->skill;
    EXPECT_GT(novice.reaction_seconds, expert.reaction_seconds);
    EXPECT_GT(novice.aim_error_degrees, expert.aim_error_degrees);
    EXPECT_EQ(skyrend::find_autopilot_plan("idle")->strategy, skyrend::AutopilotStrategy::idle);
    EXPECT_EQ(skyrend::find_autopilot_plan("sweep")->strategy, skyrend::AutopilotStrategy::sweep);
    EXPECT_EQ(skyrend::find_autopilot_plan("robot"), nullptr);
}

// True once the process handles SIGTERM itself (SDL's handler, set at start-up), from its
// /proc status; false when it is gone.
bool handles_sigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        // The mask is hexadecimal and follows the seven characters of "SigCgt:". Signal n is bit n
        // - 1, so SIGTERM, 15, is bit 14: 0x4002 >> 14 is 1 and gives true.
        const unsigned long long caught = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (caught >> (SIGTERM - 1)) & 1ULL;
    }
    return false;
}

// SIGTERM in the middle of an autopilot battle (a balance run cut short, say): the run must not
// pass for a finished one. It exits with 3 and leaves no battle report.
TEST(AutopilotRun, ABattleStoppedBySigtermExitsWithThreeAndNoReport) {
    skyrend_test::TempDir dir;
    const fs::path pack = dir.path() / "pack", save = dir.path() / "save", report = dir.path() / "report.ini";
    fs::create_directories(pack);
    fs::create_directories(save);
    // A battle of a day: it is still being fought whenever the signal comes.
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack, 86400.0));
    const std::string binary = SKYREND_GAME_BINARY;
    std::vector<std::string> args = {binary,          "--headless",      "--no-draw",     "--autoplay", "expert",
                                     "--pack-dir",    pack.string(),     "--save-dir",    save.string(),
                                     "--battle-report", report.string(), "--seed",        "5"};
    // These pointers lead into the strings of `args`, which must not change or go away before the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir.path() / "stderr.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    bool exited_early = false;
    // Until the game has its own handler, SIGTERM would end it by default and the exit code could
    // not be checked.
    while (!handles_sigterm(pid)) {
        // With WNOHANG the call returns 0 while the child runs and its id once it has ended.
        // Without this, a game that fails at start-up would keep the loop waiting for ever.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited_early = true;
            break;
        }
        usleep(2000);
    }
    // After an early exit the child is already collected and its id may belong to another process,
    // so the test must stop before kill().
    ASSERT_FALSE(exited_early) << read_file(dir.path() / "stderr.log");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the game itself, not by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_FALSE(fs::exists(report)) << read_file(report);
    EXPECT_NE(read_file(dir.path() / "stderr.log").find("the battle was stopped before it ended"), std::string::npos);
}

}  // namespace
