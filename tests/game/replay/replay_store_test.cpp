// Where replays are kept: the last few battles in turn, the best win of each location, and a
// damaged file kept aside when it is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "engine/files/file_io.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "game/replay/replay_store.h"
#include "game/systems/game_config.h"
#include "tests/engine/files/temp_dir.h"

namespace {

using skyrend::Replay;
using skyrend::ReplayOutcome;
using skyrend::ReplayStore;
namespace fs = std::filesystem;

// Gives each test an empty save folder and a small game.ini of its own. The configuration, the
// store and the engine's folders are global, so they are set up and put back around every test,
// and tests cannot share a process in parallel threads.
class ReplayStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An output stream creates a file but not its folder, so the folder must be there first.
        fs::create_directories(pack.path());
        std::ofstream(pack.path() / "game.ini") << "[game]\ngame_version = \"0.1.0\"\n[replay]\nkeep_recent = 3\n"
                                                   "keep_best_per_location = 1\n";
        engine::set_pack_dir(pack.path());
        engine::set_save_dir(save.path());
        // Reset after the folders are set, so that values read earlier from another pack are
        // dropped and the next use reads the game.ini written above.
        skyrend::GameConfig::reset();
        ReplayStore::reset();
    }
    void TearDown() override {
        // Comes first: a write still in the queue must reach this test's save folder before the
        // folders are changed back.
        engine::wait_for_saves();
        skyrend::GameConfig::reset();
        ReplayStore::reset();
        engine::set_pack_dir({});
        engine::set_save_dir({});
    }
    // A replay with no inputs or checks, since the store's choices here depend on the header and
    // the end alone. The start time serves as the battle's identity when slots are compared.
    static Replay battle(int location, ReplayOutcome outcome, std::int64_t score, std::int64_t start) {
        Replay r;
        r.header.game_version = "0.1.0";
        r.header.location = location;
        r.header.start_time = start;
        r.end = {outcome, score, 600, 1};
        return r;
    }
    // Waits for the queue before loading, so a replay just kept is found. A file that is absent
    // and one that cannot be decoded both give nullopt, so a test that cares which it was must
    // look further.
    static std::optional<Replay> read(const std::string& path) {
        engine::wait_for_saves();
        auto loaded = ReplayStore::load(path);
        if (auto* r = std::get_if<Replay>(&loaded)) return *r;
        return std::nullopt;
    }
    // GoogleTest destroys the fixture after TearDown, so both folders still exist while the last
    // saves are written.
    skyrend_test::TempDir pack, save;
};

TEST_F(ReplayStoreTest, TheLastBattlesGoRoundTheirSlotsAndTheOldestGoes) {
    for (int i = 0; i < 5; ++i) ReplayStore::keep(battle(1, ReplayOutcome::lost, i, 1000 + i));
    engine::wait_for_saves();
    // Three slots (keep_recent = 3): battles 3 and 4 took the slots of 0 and 1.
    std::vector<std::int64_t> kept;
    for (int slot = 0; slot < 3; ++slot) {
        auto r = read(ReplayStore::recent_path(slot));
        ASSERT_TRUE(r.has_value()) << slot;
        kept.push_back(r->header.start_time);
    }
    // Battles 0 to 4 go to slots 0, 1, 2, 0, 1. Read in slot order, that leaves the start times
    // 1003, 1004 and 1002: slot 2 now holds the oldest.
    EXPECT_EQ(kept, (std::vector<std::int64_t>{1003, 1004, 1002}));
    EXPECT_FALSE(engine::file_exists(ReplayStore::recent_path(3)));
    EXPECT_EQ(ReplayStore::last_kept_path(), ReplayStore::recent_path(1));
}

// A RELAXED win is kept as the location's RELAXED best, never over the normal one, however high.
TEST_F(ReplayStoreTest, ARelaxedWinHasABestOfItsOwn) {
    ReplayStore::keep(battle(3, ReplayOutcome::won, 500, 1));
    // The relaxed win has the higher score and comes second, the order in which a shared best
    // would be overwritten.
    Replay relaxed = battle(3, ReplayOutcome::won, 2000, 2);
    relaxed.header.difficulty = skyrend::Difficulty::relaxed;
    ReplayStore::keep(relaxed);
    engine::wait_for_saves();
    const auto normal = ReplayStore::best_for(3);
    ASSERT_TRUE(normal.has_value());
    EXPECT_EQ(normal->end.score, 500);
    const auto gentle = ReplayStore::best_for(3, skyrend::Difficulty::relaxed);
    ASSERT_TRUE(gentle.has_value());
    EXPECT_EQ(gentle->end.score, 2000);
    EXPECT_EQ(gentle->header.difficulty, skyrend::Difficulty::relaxed);
    EXPECT_NE(ReplayStore::best_path(3, skyrend::Difficulty::relaxed), ReplayStore::best_path(3));
}

TEST_F(ReplayStoreTest, OnlyABetterWinBecomesTheLocationsBest) {
    struct Step {
        int location;
        ReplayOutcome outcome;
        std::int64_t score;
        std::int64_t best_after;  // the kept best's score at that location; -1 for none
    };
    // The steps build on one another in a single store, so their order matters. After 500 is kept,
    // 400 leaves it alone and 800 replaces it. The last row wins at location 5 while location 4 is
    // still read, which must stay at 800.
    const Step steps[] = {
        {4, ReplayOutcome::lost, 900, -1},  // a defeat is never a best
        {4, ReplayOutcome::won, 500, 500},  {4, ReplayOutcome::won, 400, 500}, {4, ReplayOutcome::won, 500, 500},
        {4, ReplayOutcome::won, 800, 800},  {5, ReplayOutcome::won, 100, 800},  // another location's own best
    };
    std::int64_t start = 0;
    for (const auto& s : steps) {
        ReplayStore::keep(battle(s.location, s.outcome, s.score, ++start));
        auto best = read(ReplayStore::best_path(4));
        if (s.best_after < 0) EXPECT_FALSE(best.has_value());
        else {
            ASSERT_TRUE(best.has_value());
            EXPECT_EQ(best->end.score, s.best_after);
        }
    }
    auto other = ReplayStore::best_for(5);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->end.score, 100);
}

TEST_F(ReplayStoreTest, ADamagedBestIsKeptAsideAndReplacedByTheNextWin) {
    ReplayStore::keep(battle(2, ReplayOutcome::won, 5000, 1));
    engine::wait_for_saves();
    // The real path of the file that best_path(2) names, as the standard streams know nothing of
    // the engine's save folder.
    const fs::path best = save.path() / "replays" / "best-2.skyreplay";
    std::string bytes = *engine::read_text_file(ReplayStore::best_path(2));
    // Half the file is lost, as after a broken write. These bytes are kept to compare with the
    // copy set aside.
    bytes.resize(bytes.size() / 2);
    std::ofstream(best, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(ReplayStore::best_for(2).has_value());
    ReplayStore::keep(battle(2, ReplayOutcome::won, 10, 2));  // lower, but the damaged one cannot be beaten
    engine::wait_for_saves();
    auto now = read(ReplayStore::best_path(2));
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->end.score, 10);
    int aside = 0;
    // The name goes on after "damaged-", so it is matched by its beginning: rfind with position 0
    // looks nowhere else and returns 0 on a match.
    for (const auto& entry : fs::directory_iterator(save.path() / "replays"))
        if (entry.path().filename().string().rfind("best-2.skyreplay.damaged-", 0) == 0) {
            ++aside;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, bytes);
        }
    EXPECT_EQ(aside, 1);
}

TEST_F(ReplayStoreTest, NoneAreKeptWhenTheCountsSayNone) {
    std::ofstream(pack.path() / "game.ini", std::ios::trunc)
        << "[game]\ngame_version = \"0.1.0\"\n[replay]\nkeep_recent = 0\nkeep_best_per_location = 0\n";
    // The configuration was reset in SetUp but may have been read since, so it is dropped again
    // for the new counts to be seen.
    skyrend::GameConfig::reset();
    EXPECT_EQ(ReplayStore::keep(battle(1, ReplayOutcome::won, 100, 1)), "");
    engine::wait_for_saves();
    // Not even the folder is made, which also rules out a file written under an unexpected name.
    EXPECT_FALSE(fs::exists(save.path() / "replays"));
}

}  // namespace
