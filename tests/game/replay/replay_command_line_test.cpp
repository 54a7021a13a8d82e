// `skyrend --replay FILE` headless: a battle the game recorded plays back and says so; a file
// that was cut, changed or made with another game.ini is refused with its reason and a failing
// exit code, as a developer tool should.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "game/replay/replay_file.h"
#include "tests/engine/files/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The exit code stays -1 unless the shell that ran the game exited normally, so such a run cannot
// pass for 0, 1 or 2.
struct GameRun {
    int exit_code = -1;
    std::string output;
};

// Runs the binary through the shell and waits for it to end before reading the log. `args` is
// pasted in as it is, so callers quote their own paths. Standard error goes into the same log, so
// one search of `output` covers both streams.
GameRun skyrend(const std::string& args, const fs::path& dir, const std::string& name) {
    const fs::path log = dir / (name + ".log");
    const std::string command = std::string("'") + SKYREND_GAME_BINARY + "' --headless --no-draw " + args + " > '" +
                                log.string() + "' 2>&1";
    // `system` gives a wait status, not an exit code: on Linux an exit with 2 arrives as 512, and
    // WEXITSTATUS turns it back into 2.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(log)};
}

class ReplayCommandLine : public ::testing::Test {
protected:
    // Each test has a fresh battle fought and recorded by the game itself. gtest skips the test
    // body when an assertion in SetUp fails, so the tests may count on `file` being there.
    void SetUp() override {
        fs::create_directories(save);
        const GameRun recorded = skyrend("--autoplay novice --location 3 --seed 4 --save-dir '" + save.string() + "'", dir.path(),
                                     "record");
        ASSERT_EQ(recorded.exit_code, 0) << recorded.output;
        file = save / "replays" / "recent-0.skyreplay";
        ASSERT_TRUE(fs::exists(file)) << recorded.output;
        bytes = read_file(file);
    }
    fs::path write(const std::string& name, const std::string& content) {
        const fs::path p = dir.path() / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    // Uses the save folder the recording was made with and names the log after the replay's stem:
    // `cut.skyreplay` leaves `cut.log`. Replays watched in one test need different stems, or a
    // later log overwrites an earlier one.
    GameRun watch(const fs::path& replay, const std::string& extra = "") {
        return skyrend("--replay '" + replay.string() + "' --save-dir '" + save.string() + "' " + extra, dir.path(),
                       replay.stem().string());
    }
    skyrend_test::TempDir dir;
    // Built from `dir`, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path save = dir.path() / "save";
    fs::path file;
    std::string bytes;
};

TEST_F(ReplayCommandLine, ARecordedBattlePlaysBackAsRecordedAndItsReportComesToo) {
    const fs::path report = dir.path() / "report.ini";
    const GameRun played = watch(file, "--battle-report '" + report.string() + "'");
    EXPECT_EQ(played.exit_code, 0) << played.output;
    EXPECT_NE(played.output.find("replay: played as recorded"), std::string::npos) << played.output;
    const std::string text = read_file(report);
    EXPECT_NE(text.find("location=3"), std::string::npos) << text;
    auto decoded = skyrend::decode_replay(bytes);
    ASSERT_TRUE(std::holds_alternative<skyrend::Replay>(decoded));
    const auto& r = std::get<skyrend::Replay>(decoded);
    EXPECT_NE(text.find("final_score=" + std::to_string(r.end.score)), std::string::npos) << text;
    // Nothing the watched battle did was saved as the player's.
    EXPECT_FALSE(fs::exists(save / "replays" / "recent-1.skyreplay"));
}

TEST_F(ReplayCommandLine, AFileThatCannotBePlayedIsRefusedWithItsReason) {
    auto decoded = skyrend::decode_replay(bytes);
    ASSERT_TRUE(std::holds_alternative<skyrend::Replay>(decoded));
    skyrend::Replay other_ini = std::get<skyrend::Replay>(decoded);
    // Flipping one bit gives a different digest whatever the real one was, and encoding seals the
    // file afresh, so nothing but the digest is out of place.
    other_ini.header.config_digest ^= 0x10;
    skyrend::Replay forged = std::get<skyrend::Replay>(decoded);
    forged.end.score += 1000;
    struct Case {
        const char* name;
        std::string content;
        int exit_code;
        const char* says;
    };
    // Code 2 goes with a file refused as unplayable, 1 with one that decodes but whose battle ends
    // otherwise than it says, as with the score raised by 1000.
    const Case cases[] = {
        {"cut", bytes.substr(0, bytes.size() - 5), 2, "damaged or cut short"},
        {"notreplay", "hello", 2, "not a replay file"},
        {"otherini", skyrend::encode_replay(other_ini), 2, "another game.ini"},
        {"forged", skyrend::encode_replay(forged), 1, "did not play as recorded"},
    };
    for (const auto& c : cases) {
        const GameRun r = watch(write(std::string(c.name) + ".skyreplay", c.content));
        EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.name << ": " << r.output;
    }
    const GameRun missing = watch(dir.path() / "nowhere.skyreplay");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.output.find("cannot read the replay"), std::string::npos) << missing.output;
}

}  // namespace
