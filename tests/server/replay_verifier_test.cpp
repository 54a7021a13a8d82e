// The service checking a battle by playing its replay with the real game: a real replay of a
// won battle is verified; a raised score, another location, a cut file, a replay from another
// game.ini, a lost battle, a full queue and a game process that never ends are each refused (or
// busy) with their reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "server/replay_verifier.h"
#include "tests/engine/files/temp_dir.h"
#include "tests/server/replay_test_support.h"
#include "tests/support/short_battle_pack.h"

namespace {

namespace fs = std::filesystem;
using skyrend_test::Recorded;
using skyrend_test::record;
using skyrend::server::ReplayCheck;
using skyrend::server::ReplayClaim;
using skyrend::server::ReplayVerifier;
using skyrend::server::ReplayVerifierOptions;

// Checks the replay verifier at two levels. The first group plays real replays with the game,
// through the worker pool or directly with verify_now, and compares the result and its reason with
// what the claim deserves. The second sets the limits so low, or the game so wrong, that a limit
// must answer. The last feeds judge_replay_output prepared output lines and exit codes, so the
// reading of the game's verdict is tested without starting a process. The won and lost battles are
// recorded once and shared, so tests copy a claim before changing it.
ReplayVerifierOptions game_options(const std::string& pack = SKYREND_SOURCE_PACK_DIR) {
    ReplayVerifierOptions o;
    o.game_binary = SKYREND_GAME_BIN;
    o.pack_dir = pack;
    o.workers = 2;
    return o;
}

// Holds the two recorded battles. Tests that need no real battle use plain TEST below, so they do
// not pay for the recording.
class ReplayVerifierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new skyrend_test::TempDir;
        won_ = new Recorded(record(*dir_, "won", "expert", 1, 5));
        // A novice at location 10 with seed 3 is expected to lose. Since the outcome depends on
        // the game's own data, SetUp confirms it before each test.
        lost_ = new Recorded(record(*dir_, "lost", "novice", 10, 3));
    }
    static void TearDownTestSuite() {
        delete won_;
        delete lost_;
        delete dir_;
    }
    // A game that could not run leaves empty bytes and won false, so the bytes are checked as
    // well: otherwise a failed run would pass for the lost battle.
    void SetUp() override {
        ASSERT_FALSE(won_->bytes.empty());
        ASSERT_TRUE(won_->won);
        ASSERT_FALSE(lost_->bytes.empty());
        ASSERT_FALSE(lost_->won);
    }
    static skyrend_test::TempDir* dir_;
    static Recorded* won_;
    static Recorded* lost_;
};
skyrend_test::TempDir* ReplayVerifierTest::dir_ = nullptr;
Recorded* ReplayVerifierTest::won_ = nullptr;
Recorded* ReplayVerifierTest::lost_ = nullptr;

TEST_F(ReplayVerifierTest, ARealWinIsVerifiedAndEachForgeryIsRefusedWithItsReason) {
    ReplayVerifier verifier(game_options());
    struct Case {
        const char* name;
        std::string bytes;
        ReplayClaim claim;
        ReplayCheck expected;
        // Part of the reason to look for; an empty string matches any reason, which suits the
        // verified case.
        const char* says;
    };
    // The claims are copied so that the shared battle stays true for the other cases. Each forgery
    // changes one thing, either the score or the location.
    ReplayClaim raised = won_->claim;
    raised.score += 1000;
    ReplayClaim elsewhere = won_->claim;
    elsewhere.location = 9;
    const Case cases[] = {
        {"genuine", won_->bytes, won_->claim, ReplayCheck::verified, ""},
        {"raisedScore", won_->bytes, raised, ReplayCheck::refused, "scores"},
        {"location1SentAs9", won_->bytes, elsewhere, ReplayCheck::refused, "location 1, not 9"},
        {"truncated", won_->bytes.substr(0, won_->bytes.size() * 2 / 3), won_->claim, ReplayCheck::refused,
         "damaged or cut short"},
        {"lostBattle", lost_->bytes, lost_->claim, ReplayCheck::refused, "lost, not won"},
        {"empty", "", won_->claim, ReplayCheck::refused, "no replay"},
    };
    // All at once through the pool, as the service would send them.
    std::vector<std::future<skyrend::server::ReplayCheckResult>> answers;
    // All six are handed in before any answer is awaited. With two workers they may finish in any
    // order, but each future stays at the index of its case.
    for (const auto& c : cases) answers.push_back(verifier.submit(c.bytes, c.claim));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // Blocks until this answer is there, and may be called once for each future, so the result
        // is kept for both checks.
        const auto got = answers[i].get();
        EXPECT_EQ(got.result, cases[i].expected) << cases[i].name << ": " << got.reason;
        EXPECT_NE(got.reason.find(cases[i].says), std::string::npos) << cases[i].name << ": " << got.reason;
    }
}

// The replay was recorded with the source pack and is checked against a pack altered for shorter
// battles. The claim is true, so the differing game.ini is the one ground for refusing it.
TEST_F(ReplayVerifierTest, AReplayFromAnotherGameIniIsRefused) {
    skyrend_test::TempDir pack;
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 8.0));
    ReplayVerifier verifier(game_options(pack.path().string()));
    const auto got = verifier.verify_now(won_->bytes, won_->claim);
    EXPECT_EQ(got.result, ReplayCheck::refused);
    EXPECT_NE(got.reason.find("another game.ini"), std::string::npos) << got.reason;
}

// Busy is kept apart from refused: the replay has not been judged, and the reason asks the sender
// to try again.
TEST_F(ReplayVerifierTest, AFullQueueIsBusyAtOnce) {
    auto o = game_options();
    // With no room in the queue even the first submission is turned away, so the test needs no
    // race to fill it.
    o.queue_limit = 0;
    ReplayVerifier verifier(o);
    auto answer = verifier.submit(won_->bytes, won_->claim);
    // A wait of zero seconds asks whether the answer is ready without giving it time, which proves
    // that submit did not leave the caller waiting.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const auto got = answer.get();
    EXPECT_EQ(got.result, ReplayCheck::busy);
    EXPECT_NE(got.reason.find("send it again later"), std::string::npos);
}

TEST(ReplayVerifierLimits, AGameProcessThatNeverEndsIsKilledAndTheReplayRefused) {
    skyrend_test::TempDir dir;
    const fs::path hang = dir.path() / "hanging-game";
    // The script prints a line that begins like a verdict and then hangs, so output that has
    // started must not count as a result. With exec the sleep takes over the shell's process, so
    // killing the process that was started ends the sleep too. The stream is a temporary and
    // closes at the end of this statement, before the file is run.
    std::ofstream(hang) << "#!/bin/sh\necho replay: starting\nexec sleep 60\n";
    fs::permissions(hang, fs::perms::owner_all);
    ReplayVerifierOptions o;
    o.game_binary = hang.string();  // a game that never ends
    o.pack_dir = "/nonexistent";
    // One second against a sleep of 60: the verifier's limit ends the run, not the script.
    o.wall_seconds = 1;
    ReplayVerifier verifier(o);
    // The bytes are no real replay but must not be empty, or the answer would be "no replay"
    // before any process starts. The claim gives the location first, then the score.
    const auto got = verifier.verify_now("SKYRPLY....", {1, 100});
    EXPECT_EQ(got.result, ReplayCheck::refused);
    EXPECT_NE(got.reason.find("ran too long"), std::string::npos) << got.reason;
}

// 101 bytes against a limit of 100. The game binary does not exist, so any attempt to play the
// replay would end in some other reason than the one expected.
TEST(ReplayVerifierLimits, AReplayTooBigIsRefusedUnread) {
    ReplayVerifierOptions o;
    o.game_binary = "/nonexistent/skyrend";
    o.max_replay_bytes = 100;
    ReplayVerifier verifier(o);
    EXPECT_EQ(verifier.verify_now(std::string(101, 'x'), {1, 1}).reason, "the replay is too big");
}

struct OutputCase {
    const char* name;
    int exit_code;
    const char* output;
    // Cases that give just a location and a score leave the remaining members at their defaults,
    // which the expectations show to mean a won campaign battle; the daily cases add the outcome
    // and the day.
    ReplayClaim claim;
    ReplayCheck expected;
    const char* says;
};

// Adds nothing to the parameterized base; it gives the suite its name.
class JudgeOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(JudgeOutput, ReadsTheGamesVerdict) {
    const auto& c = GetParam();
    const auto got = skyrend::server::judge_replay_output(c.exit_code, c.output, c.claim);
    EXPECT_EQ(got.result, c.expected) << got.reason;
    EXPECT_NE(got.reason.find(c.says), std::string::npos) << got.reason;
}

// Exit code 0 is not enough for a verdict: the line must also be readable and agree with the claim
// in outcome, score, location, difficulty and day. A warning before the line is skipped. With
// codes 1 and 2 the game's own explanation is passed on as the reason, such as the frame where the
// battle parted. The names serve as test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, JudgeOutput,
    ::testing::Values(
        OutputCase{"matches", 0, "WARNING: x\nreplay: played as recorded: won, score 1200, 7000 frames, location 3\n",
                   {3, 1200}, ReplayCheck::verified, ""},
        OutputCase{"otherScore", 0, "replay: played as recorded: won, score 1200, 7000 frames, location 3\n", {3, 1201},
                   ReplayCheck::refused, "scores 1200, not 1201"},
        OutputCase{"relaxed", 0,
                   "replay: played as recorded: won, score 1200, 7000 frames, location 3, difficulty relaxed\n",
                   {3, 1200}, ReplayCheck::refused, "fought at relaxed, not normal"},
        OutputCase{"left", 0, "replay: played as recorded: left, score 10, 70 frames, location 3\n", {3, 10},
                   ReplayCheck::refused, "left, not won"},
        OutputCase{"drifted", 1, "replay: did not play as recorded: the battle parted from its recording at frame 240\n",
                   {3, 10}, ReplayCheck::refused, "frame 240"},
        OutputCase{"refusedFile", 2, "skyrend: /tmp/x.skyreplay: This replay was played with another game.ini.\n",
                   {3, 10}, ReplayCheck::refused, "another game.ini"},
        OutputCase{"garbled", 0, "replay: played as recorded: ???\n", {3, 10}, ReplayCheck::refused,
                   "could not be played"},
        OutputCase{"silent", 0, "", {3, 10}, ReplayCheck::refused, "could not be played"},
        // A daily challenge's battle: won or lost as claimed, and of the claimed day.
        OutputCase{"dailyLost", 0, "replay: played as recorded: lost, score 900, 5000 frames, location 5, daily 2027-01-04\n",
                   {5, 900, "lost", "2027-01-04"}, ReplayCheck::verified, ""},
        OutputCase{"dailyOtherDay", 0, "replay: played as recorded: lost, score 900, 5000 frames, location 5, daily 2027-01-04\n",
                   {5, 900, "lost", "2027-01-05"}, ReplayCheck::refused, "of 2027-01-04, not 2027-01-05"},
        OutputCase{"dailyClaimedWon", 0, "replay: played as recorded: lost, score 900, 5000 frames, location 5, daily 2027-01-04\n",
                   {5, 900, "won", "2027-01-04"}, ReplayCheck::refused, "lost, not won"},
        OutputCase{"dailyAsCampaign", 0, "replay: played as recorded: won, score 900, 5000 frames, location 5, daily 2027-01-04\n",
                   {5, 900}, ReplayCheck::refused, "daily challenge, not the campaign"},
        OutputCase{"campaignAsDaily", 0, "replay: played as recorded: won, score 900, 5000 frames, location 5\n",
                   {5, 900, "won", "2027-01-04"}, ReplayCheck::refused, "not of the daily challenge of 2027-01-04"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
