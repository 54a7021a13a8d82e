// Battles recorded in the real game and played back: the same checksums, outcome and score
// every time, and a replay that was tampered with parts from its recording where it was changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/files/file_io.h"
#include "engine/files/save_queue.h"
#include <nlohmann/json.hpp>
#include "game/battle/battle_controller.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_session.h"
#include "game/systems/campaign_state.h"
#include "game/systems/score_store.h"
#include "tests/game/replay/replay_battle_support.h"
#include "tests/support/short_battle_pack.h"

namespace {

using skyrend::Replay;
using skyrend::ReplayOutcome;

// One recorded battle per case: the three values go straight to record_autopilot_battle and also
// make up the test's name, so no two rows may be alike in all three.
struct PilotCase {
    int location;
    const char* skill;
    std::uint64_t seed;
};

class RecordedAutopilotBattle : public ::testing::TestWithParam<PilotCase> {};

TEST_P(RecordedAutopilotBattle, PlaysBackToTheSameChecksumsOutcomeAndScore) {
    const auto& c = GetParam();
    const auto replay = skyrend_test::record_autopilot_battle(c.location, c.skill, c.seed);
    ASSERT_TRUE(replay.has_value()) << "no battle was recorded";
    // The autopilot has to fight the battle out. One that was left would still carry an outcome,
    // and the comparisons below would then prove nothing about a finished battle.
    ASSERT_NE(replay->end.outcome, ReplayOutcome::left);
    EXPECT_EQ(replay->header.location, c.location);
    EXPECT_FALSE(replay->inputs.empty());
    // A check every 2 s of the battle, up to its end.
    ASSERT_FALSE(replay->checks.empty());
    // Integer division drops the unfinished interval at the end. With an interval of 120 frames,
    // say, a battle of 1,000 frames has 8 checks, and its last 40 frames are covered by the
    // comparison of the end instead.
    EXPECT_EQ(replay->checks.size(), replay->end.frames / skyrend::REPLAY_CHECK_INTERVAL);
    const auto watched = skyrend_test::watch_replay(*replay);
    // Refusal is tested before the verdict, because a refused replay is not played and its verdict
    // tells nothing. The dereference in the message is evaluated just when the assertion fails,
    // which is when the optional holds a text.
    ASSERT_FALSE(watched.refused) << *watched.refused;
    EXPECT_TRUE(watched.verdict.ended);
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    EXPECT_EQ(watched.verdict.outcome, replay->end.outcome);
    EXPECT_EQ(watched.verdict.score, replay->end.score);
    EXPECT_EQ(watched.verdict.frames_played, replay->end.frames);
}

// Every third location, the three skills, two seeds: the full set of 1,000 is bench/replay_bench.
INSTANTIATE_TEST_SUITE_P(LocationsSkillsSeeds, RecordedAutopilotBattle,
                         ::testing::Values(PilotCase{1, "novice", 1}, PilotCase{1, "expert", 2},
                                           PilotCase{4, "average", 3}, PilotCase{4, "expert", 4},
                                           PilotCase{7, "novice", 5}, PilotCase{7, "average", 6},
                                           PilotCase{10, "expert", 7}, PilotCase{10, "novice", 8}),
                         [](const auto& info) {
                             // GoogleTest needs names that are unique within the suite and made of
                             // letters, digits and underscores. PilotCase{4, "average", 3} becomes
                             // "location4_average_seed3".
                             return "location" + std::to_string(info.param.location) + "_" + info.param.skill +
                                    "_seed" + std::to_string(info.param.seed);
                         });

// A player's hand: aiming both ways, taps and held fire, the pause menu opened and closed
// twice (its countdown included), a click and a touch on the battlefield.
const char* HUMAN_SCRIPT = R"(
    20  press left
    45  release left
    50  tap space
    51  tap space
    80  press right
    83  press space
    140 release space
    150 release right
    260 tap escape
    330 tap escape
    480 press d
    495 release d
    500 press space
    620 release space
    700 tap escape
    710 move 300 300
    760 tap escape
    900 click 640 300
    950 touch 0 500 400
    955 lift 0 500 400
    1000 press a
    1030 press space
    1200 release space
    1210 release a
)";

// Unlike the autopilot cases, this battle has pauses, pointer and touch events, so it shows that
// those too are recorded in the frame they came in and are fed back in the same frame.
TEST(RecordedScriptedBattle, WithPausesAndEveryKindOfInputPlaysBackTheSame) {
    auto replay = skyrend_test::record_scripted_battle(3, HUMAN_SCRIPT);
    ASSERT_TRUE(replay.has_value());
    // HUMAN_SCRIPT has 24 lines. The bound is a minimum and not an exact count, which leaves room
    // for a line that is recorded as more than one input.
    EXPECT_GE(replay->inputs.size(), 24u);
    const auto watched = skyrend_test::watch_replay(*replay);
    ASSERT_FALSE(watched.refused) << *watched.refused;
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    EXPECT_EQ(watched.verdict.score, replay->end.score);
}

// A battle left from its pause menu by a press: that press, in the battle's last frame, is the
// replay's last input, the replay still reads back (it used to end a frame before it) and plays
// as recorded up to that press.
TEST(RecordedScriptedBattle, LeftByMainMenuFromThePauseItsReplayReadsBackAndPlaysAsRecorded) {
    // The early shells give the battle something to compare before it is left. The rest goes
    // through the pause menu by keys alone, so the number of downs depends on the order of that
    // menu's entries: change the menu and this script must follow.
    auto replay = skyrend_test::record_scripted_battle(1, R"(
        220 press space
        260 release space
        300 tap escape
        310 tap down
        314 tap down
        318 tap down
        322 tap down
        326 tap down
        332 tap enter
    )");
    ASSERT_TRUE(replay.has_value());
    EXPECT_EQ(replay->end.outcome, ReplayOutcome::left);
    ASSERT_FALSE(replay->inputs.empty());
    // Equality is allowed on purpose: the press that leaves the battle belongs to the last frame
    // that is counted, so an input at end.frames is valid and a strict comparison would reject
    // this replay.
    EXPECT_LE(replay->inputs.back().frame, replay->end.frames);
    // The replay goes through its encoded form and back, so that the decoder's own rules are
    // applied to an input in the very last frame. What is watched below is the decoded copy, not
    // the recording in memory.
    auto read = skyrend::decode_replay(skyrend::encode_replay(*replay));
    ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<skyrend::ReplayError>(read).reason;
    EXPECT_EQ(std::get<Replay>(read).end.frames, replay->end.frames);
    const auto watched = skyrend_test::watch_replay(std::get<Replay>(read));
    ASSERT_FALSE(watched.refused) << *watched.refused;
    EXPECT_TRUE(watched.verdict.ended);
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    // Leaving counts as an ending like winning or losing: playback must reach it by itself, from
    // the recorded press.
    EXPECT_EQ(watched.verdict.outcome, ReplayOutcome::left);
}

// Shares one won battle among its tests, since recording one means playing it through. The
// recording is static, so a test that changes anything must work on a copy. A suite derived from
// this class runs the same static set-up again and records the battle anew.
class ReplayFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { won_ = skyrend_test::record_autopilot_battle(2, "expert", 21); }
    // Gives up the recording when the suite ends, so it does not live on until the program's
    // static objects are destroyed.
    static void TearDownTestSuite() { won_.reset(); }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, which is why the tests can
        // dereference won_ without testing it again.
        ASSERT_TRUE(won_.has_value());
        ASSERT_EQ(won_->end.outcome, ReplayOutcome::won) << "an expert frees location 2";
    }
    static std::optional<Replay> won_;
};
std::optional<Replay> ReplayFixture::won_;

TEST_F(ReplayFixture, ALostInputMakesTheReplayPartFromItsRecordingAfterThatFrame) {
    Replay changed = *won_;
    // Drop the first shell fired after the first checksum.
    const std::uint32_t after = changed.checks.front().frame;
    // Presses up to the first check are passed over, so that check still agrees and the parting
    // has to be found by a later one. Aim entries are ruled out before the event is looked at, and
    // releases are ruled out by `pressed`, because a lost release would not be a lost shell.
    auto it = std::find_if(changed.inputs.begin(), changed.inputs.end(), [after](const auto& in) {
        return !in.aim && in.frame > after && in.event.type == engine::InputEventType::key &&
               in.event.key == engine::Key::space && in.event.pressed;
    });
    ASSERT_NE(it, changed.inputs.end());
    // Read before the erase, which invalidates the iterator.
    const std::uint32_t dropped_at = it->frame;
    // Just the press is removed. Its release stays in the list, and so do the recorded checks,
    // which still describe the battle with that shell in it.
    changed.inputs.erase(it);
    const auto watched = skyrend_test::watch_replay(changed);
    ASSERT_FALSE(watched.refused);
    EXPECT_FALSE(watched.verdict.matched);
    // The comparison is strict: the dropped press can make a difference no earlier than its own
    // frame, and the difference is seen at a check after it.
    EXPECT_GT(watched.verdict.first_drift_frame, dropped_at);
    EXPECT_NE(watched.verdict.reason.find("parted from its recording"), std::string::npos) << watched.verdict.reason;
}

TEST_F(ReplayFixture, ARaisedScoreIsCaughtAtTheEnd) {
    Replay forged = *won_;
    // The inputs and checks stay as recorded, so the whole battle plays without drifting and the
    // claimed score alone is wrong. If the battle scored 1,200, the replay now claims 6,200.
    forged.end.score += 5000;
    const auto watched = skyrend_test::watch_replay(forged);
    EXPECT_FALSE(watched.verdict.matched);
    // The verdict carries the score that was played, not the one claimed in the replay's end. The
    // reason must name the claimed one, as in "not 6200" for the example above.
    EXPECT_EQ(watched.verdict.score, won_->end.score);
    EXPECT_NE(watched.verdict.reason.find("not " + std::to_string(forged.end.score)), std::string::npos)
        << watched.verdict.reason;
}

// One way to spoil a header and a piece of the answer it must get. `change` is a plain function
// pointer, so the lambdas given for it cannot capture anything, and `name` becomes part of the
// test's name, so it may hold no spaces.
struct Refusal {
    const char* name;
    void (*change)(skyrend::ReplayHeader&);
    const char* says;
};

// ReplayFixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base and make the class ambiguous.
class RefusedReplay : public ReplayFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedReplay, SaysWhyAndDoesNotPlay) {
    Replay r = *won_;
    // Just the header is altered. The inputs and checks would still play, so a refusal can come
    // from nothing but the header's values.
    GetParam().change(r.header);
    const auto watched = skyrend_test::watch_replay(r);
    ASSERT_TRUE(watched.refused.has_value());
    EXPECT_NE(watched.refused->find(GetParam().says), std::string::npos) << *watched.refused;
    // A refusal must leave no half-started session behind: a battle begun afterwards would
    // otherwise be taken for a replay.
    EXPECT_FALSE(skyrend::ReplaySession::watching());
    EXPECT_EQ(watched.verdict.frames_played, 0u);
}

// Each row spoils one field, so its refusal cannot be owed to another. Flipping the lowest bit of
// the digest makes it differ whatever value it had, where setting a fixed number might by chance
// match.
INSTANTIATE_TEST_SUITE_P(
    Headers, RefusedReplay,
    ::testing::Values(Refusal{"otherVersion", [](skyrend::ReplayHeader& h) { h.game_version = "0.0.9"; },
                              "from version 0.0.9 of the game"},
                      Refusal{"otherGameIni", [](skyrend::ReplayHeader& h) { h.config_digest ^= 1; },
                              "another game.ini"},
                      Refusal{"noSuchLocation", [](skyrend::ReplayHeader& h) { h.location = 99; }, "location 99"},
                      Refusal{"otherFrameRate", [](skyrend::ReplayHeader& h) { h.step_seconds = 1.0 / 30.0; },
                              "another frame rate"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayFixture, WatchingAWinStoresNoScoreQueuesNoRecordAndFreesNothing) {
    // The app is made here and handed to watch_replay so that its campaign state and save folder
    // are still there to be looked at after the replay has ended.
    skyrend_test::GameApp game;
    const auto watched = skyrend_test::watch_replay(*won_, game);
    ASSERT_FALSE(watched.refused);
    ASSERT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    // The result announcement and overlay come up as in the battle itself.
    for (int i = 0; i < 300; ++i) game.app->run_frame(1.0 / 60.0);
    // The 300 frames above are 5 s of the result screen, time for anything that would store a
    // result. Saves are written in the background, so without this wait a file still in the queue
    // would be missed and the checks below would pass wrongly.
    engine::wait_for_saves();
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(2), 0);
    EXPECT_FALSE(skyrend::CampaignState::is_freed(2));
    EXPECT_FALSE(engine::file_exists("save://pending_scores.json"));
    EXPECT_FALSE(engine::file_exists("save://scores.cfg"));
    EXPECT_FALSE(engine::file_exists("save://replays/recent-0.skyreplay")) << "a watched battle is no new replay";
    game.app.reset();
}

}  // namespace

namespace {

// game.ini read again in the middle of a battle (the developer's live tuning) makes a battle no
// replay can repeat: it is not kept, and the log says why.
TEST(RecordedBattleWithLiveTuning, IsNotKeptWhenGameIniChangedDuringIt) {
    // The test edits game.ini, so it works on a pack of its own in a temporary folder. Declared
    // before the app, the folder is also removed after it.
    skyrend_test::TempDir pack;
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 8.0));
    // The session's state is static and outlives a test, so it is cleared first. The hook and the
    // recording switch have to be set before the app starts the battle, or its first frames would
    // not be recorded.
    skyrend::ReplaySession::reset();
    int kept = 0;
    // The hook keeps a reference to the local counter, so it must not be called once this test has
    // returned.
    skyrend::ReplaySession::set_recorded_hook([&kept](const skyrend::Replay&) { ++kept; });
    skyrend::ReplaySession::set_recording_enabled(true);
    skyrend_test::GameApp game;
    ASSERT_TRUE(skyrend_test::start_headless(game, [] { skyrend::CampaignState::selected_location = 1; }, "Main",
                                             pack.path().string()));
    // Captures from here on, after the start, so that what is logged while loading is not counted.
    engine::LogCapture log;
    auto* battle = game.app->tree().current_scene_as<skyrend::BattleController>();
    ASSERT_NE(battle, nullptr);
    // 400 frames are about 6.7 s at 60 a second: the battle is well under way, and being recorded,
    // when the file changes.
    for (int i = 0; i < 400; ++i) game.app->run_frame(1.0 / 60.0);
    // A new value and a modification time two seconds on, as an editor's save would leave it.
    const auto ini = pack.path() / "game.ini";
    // Appending keeps the values the battle started with. The temporary stream is closed at the
    // end of this statement, so its write cannot come after the modification time set below and
    // undo it.
    std::ofstream(ini, std::ios::app) << "\n[debug]\nhitbox_width = 3.0\n";
    std::filesystem::last_write_time(ini, std::filesystem::last_write_time(ini) + std::chrono::seconds(2));
    // The frame limit ends the loop if the battle never does. The assertion on game_over further
    // down then tells that case from a battle that ended and was not kept.
    for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && !battle->game_over; ++i) game.app->run_frame(1.0 / 60.0);
    // One more frame lets the recording close after the battle's end. Without it, a count of 0
    // could merely mean that the hook had not been reached yet.
    game.app->run_frame(1.0 / 60.0);
    ASSERT_TRUE(battle->game_over);
    EXPECT_EQ(kept, 0);
    // Exactly one line, although many frames follow the change: the reason is not repeated for
    // each of them.
    EXPECT_EQ(log.count_containing("game.ini changed during the battle"), 1u);
    game.app.reset();
    skyrend::ReplaySession::reset();
}

// The counterpart of the test above, with the same pack and start but no edit. It shows that the 0
// there comes from the changed game.ini and not from the shortened battle or a hook that is never
// called.
TEST(RecordedBattleWithLiveTuning, AnUntouchedShortBattleIsKept) {
    skyrend_test::TempDir pack;
    ASSERT_TRUE(skyrend_test::make_short_battle_pack(SKYREND_SOURCE_PACK_DIR, pack.path(), 8.0));
    skyrend::ReplaySession::reset();
    int kept = 0;
    skyrend::ReplaySession::set_recorded_hook([&kept](const skyrend::Replay&) { ++kept; });
    skyrend::ReplaySession::set_recording_enabled(true);
    skyrend_test::GameApp game;
    ASSERT_TRUE(skyrend_test::start_headless(game, [] { skyrend::CampaignState::selected_location = 1; }, "Main",
                                             pack.path().string()));
    auto* battle = game.app->tree().current_scene_as<skyrend::BattleController>();
    ASSERT_NE(battle, nullptr);
    for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && !battle->game_over; ++i) game.app->run_frame(1.0 / 60.0);
    game.app->run_frame(1.0 / 60.0);
    EXPECT_EQ(kept, 1);
    game.app.reset();
    skyrend::ReplaySession::reset();
}

}  // namespace

namespace {

// Decodes base64 by collecting 6 bits a character and giving out a byte whenever 8 are there. In
// "TWFu", T is 19 and W is 22, so after two characters bits is 19 * 64 + 22 = 1238 with a count of
// 12. The top 8 bits, 1238 >> 4, are 77, the letter M, and 4 bits wait for the next character.
std::string from_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        // The -1 covers everything outside the alphabet, so a line break or a stray character is
        // skipped just like the padding and is not reported.
        return c == '+' ? 62 : (c == '/' ? 63 : -1);
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;  // padding
        // Old bits are never cleared. They move up and fall off the top, which is well defined for
        // an unsigned value, and no more than the lowest 12 are ever needed.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        // Fewer than 8 bits are left over from the round before and 6 are added, so at most one
        // byte is ready and an `if` is enough.
        if (count >= 8) {
            count -= 8;
            // The mask cuts off the bits of bytes already given out, which still stand above this
            // one.
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // With padding, 2 or 4 bits remain unused: "TQ==" gives 12 bits, one byte for M and 4 zero
    // bits that are dropped. The result is binary and may hold zero bytes, so it must be used by
    // its size and not as a C string.
    return out;
}

// The won battle's leaderboard record carries the battle itself: played back, it is a win at the
// record's location with the record's score.
TEST(RecordedBattleRecord, AWonBattlesRecordCarriesItsReplayWhichPlaysBackToTheRecord) {
    skyrend::ReplaySession::reset();
    skyrend::ReplaySession::set_recording_enabled(true);
    // Set before the app starts, because the battle draws from the global generator from its
    // beginning. The autopilot gets the same number below, so the battle is the same on each run.
    engine::Rng::set_global_seed(41);
    skyrend_test::GameApp game;
    ASSERT_TRUE(skyrend_test::start_headless(game, [] { skyrend::CampaignState::selected_location = 2; }, "Main"));
    skyrend::Autopilot pilot(*skyrend::find_autopilot_plan("expert"), 41);
    // The source refers to the local pilot, which is declared after the app and so destroyed
    // before it. No frame may run once the pilot is gone.
    game.app->set_input_source([&pilot](engine::SceneTree& tree, double dt) { pilot.drive(tree, dt); });
    auto* battle = game.app->tree().current_scene_as<skyrend::BattleController>();
    ASSERT_NE(battle, nullptr);
    for (int i = 0; i < skyrend_test::MAX_BATTLE_FRAMES && !battle->game_over; ++i) game.app->run_frame(1.0 / 60.0);
    ASSERT_TRUE(battle->victory) << "an expert frees location 2";
    game.app->run_frame(1.0 / 60.0);
    // The record is written by the save queue, so the file may not be complete until the queue is
    // empty.
    engine::wait_for_saves();
    const auto text = engine::read_text_file("save://pending_scores.json");
    ASSERT_TRUE(text.has_value());
    const auto queue = nlohmann::json::parse(*text);
    ASSERT_TRUE(queue.is_array());
    ASSERT_EQ(queue.size(), 1u);
    const auto& record = queue[0];
    ASSERT_TRUE(record.contains("replay")) << record.dump();
    // The record holds the replay file's bytes as base64, since JSON text cannot carry raw binary.
    // Both layers are undone here, so the decoder sees what a reader of the record would see.
    auto decoded = skyrend::decode_replay(from_base64(record["replay"].get<std::string>()));
    ASSERT_TRUE(std::holds_alternative<skyrend::Replay>(decoded)) << std::get<skyrend::ReplayError>(decoded).reason;
    const auto& replay = std::get<skyrend::Replay>(decoded);
    // The record states the location and score beside the replay. Both are compared with what the
    // replay itself says, so the two cannot tell different stories.
    EXPECT_EQ(replay.header.location, record["level_number"].get<int>());
    EXPECT_EQ(replay.end.score, record["score"].get<std::int64_t>());
    EXPECT_EQ(replay.end.outcome, ReplayOutcome::won);
    // The battle's app ends before the replay is watched, so the two do not run side by side. The
    // record and the replay are already in memory and no longer need the save folder.
    game.app.reset();
    const auto watched = skyrend_test::watch_replay(replay);
    ASSERT_FALSE(watched.refused);
    EXPECT_TRUE(watched.verdict.matched) << watched.verdict.reason;
    EXPECT_EQ(watched.verdict.outcome, ReplayOutcome::won);
    EXPECT_EQ(watched.verdict.score, record["score"].get<std::int64_t>());
    skyrend::ReplaySession::reset();
}

}  // namespace
