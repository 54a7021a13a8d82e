// Two copies of the game on one save folder: the second must not write over the first one's
// progress. Real processes of the game, headless, on a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/engine/files/temp_dir.h"
#include "tests/support/short_battle_pack.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child whose standard error (where the game logs) the test reads at its end.
struct Copy {
    pid_t pid = -1;
    int output = -1;
};

Copy start_copy(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Copy copy;
    if (posix_spawnp(&copy.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) copy.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    copy.output = pipe_fds[0];
    return copy;
}

// Waits for the copy to end (killing it first when asked); what it logged and its exit code.
std::pair<std::string, int> end_copy(Copy copy, bool kill_it) {
    if (kill_it) kill(copy.pid, SIGKILL);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(copy.output, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(copy.output);
    int status = 0;
    waitpid(copy.pid, &status, 0);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Every file of the folder and its text.
std::map<std::string, std::string> folder_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

TEST(TwoCopies, ASecondCopyOnTheSameSaveFolderSavesNothingAndSaysTheGameIsAlreadyRunning) {
    skyrend_test::TempDir pack, save;
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 1.0));  // won in a second
    const fs::path script = pack.path() / "win.txt";
    std::ofstream(script) << "1 press r\n1 press space\n";
    const std::vector<std::string> common = {SKYREND_GAME, "--headless", "--no-draw", "--pack-dir",
                                             pack.path().string(), "--save-dir", save.path().string()};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = common;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Battles won one after another, as a player would, for a bounded number of frames.
    const std::vector<std::string> winning = {"--scene", "Main", "--input-script", script.string(), "--seed", "5",
                                              "--frames", "900"};

    // The first copy sits on the main menu; it has the folder once it has saved its client id.
    Copy first = start_copy(with({"--frames", "100000000"}));
    ASSERT_GT(first.pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(save.path() / "client_id.cfg") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(save.path() / "client_id.cfg"));
    std::this_thread::sleep_for(200ms);  // whatever else the menu saves has landed
    const auto before = folder_files(save.path());

    // The second copy plays and wins, and writes nothing in the first one's folder.
    auto [second_log, second_code] = end_copy(start_copy(with(winning)), false);
    EXPECT_EQ(second_code, 0) << second_log;
    EXPECT_NE(second_log.find("The game is already running with the save folder"), std::string::npos) << second_log;
    EXPECT_NE(second_log.find("this copy runs without saving"), std::string::npos);
    EXPECT_EQ(folder_files(save.path()), before);

    // Once the first copy is gone (killed, even), the folder is free again and a battle saves.
    (void)end_copy(first, true);
    auto [third_log, third_code] = end_copy(start_copy(with(winning)), false);
    EXPECT_EQ(third_code, 0) << third_log;
    EXPECT_EQ(third_log.find("already running"), std::string::npos) << third_log;
    EXPECT_TRUE(fs::exists(save.path() / "scores.cfg")) << third_log;
    EXPECT_TRUE(fs::exists(save.path() / "campaign.cfg"));
}

}  // namespace
