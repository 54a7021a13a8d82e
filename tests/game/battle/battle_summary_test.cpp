// A won battle's bonuses, its statistics record and where it is recorded, the summary table and
// its reveal, the new-best badge, and the defeat message — on a real battle scene stepped
// headless at 1/60 s.
#include "game/battle/battle_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/audio/generated_sound_player.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/color_rect.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/player/turret.h"
#include "game/scenes/battle_scene.h"
#include "game/scenes/combatant_scenes_player.h"
#include "game/battle/battle_controller.h"
#include "game/battle/battle_summary_star.h"
#include "game/systems/leaderboard_client.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::BattleController;
using skyrend::BattleSummary;
using skyrend::BonusCategory;
// One frame. Times in the reveal are checked to within this step, since an event can show up only
// on a frame.
constexpr double DT = 1.0 / 60.0;

// [SECTION] the arithmetic alone

TEST(BonusMeasures, RoundAccuracyUpAndTheOthersDown) {
    // 17/18 is 94.4 %, raised to 95, while 18/20 stays at exactly 90. Rounding up lets a player
    // reach a tier just short of its limit.
    EXPECT_EQ(skyrend::accuracy_measure(17, 18).percent, 95);
    EXPECT_EQ(skyrend::accuracy_measure(18, 20).percent, 90);
    EXPECT_EQ(skyrend::accuracy_measure(1, 3).percent, 34);
    // The arguments are destroyed and landed: 2 of 3 is 66.7 %, cut to 66.
    EXPECT_EQ(skyrend::homeland_measure(2, 1).percent, 66);
    // Here the second argument is the total: 12 of 14 is 85.7 %, cut to 85.
    EXPECT_EQ(skyrend::airspace_measure(12, 14).percent, 85);
    EXPECT_EQ(skyrend::hull_measure(58.0 / 200.0).percent, 28) << "0.29 × 100 is just below 29 in doubles";
    EXPECT_EQ(skyrend::hull_measure(std::nullopt).percent, 0);

    // Without a shot the percentage reads 100 but no tier applies, so a tier must not be chosen
    // from the percentage alone.
    const auto no_shot = skyrend::accuracy_measure(0, 0);
    EXPECT_EQ(no_shot.percent, 100);
    EXPECT_FALSE(skyrend::bonus_tier_minimum(no_shot)) << "nothing to measure: below all tiers";
    EXPECT_FALSE(skyrend::homeland_measure(0, 0).measurable);
    EXPECT_FALSE(skyrend::airspace_measure(0, 0).measurable);
}

TEST(BonusMeasures, BonusIsRoundedHalvesAwayFromZero) {
    // 25 % of 10 is 2.5, which becomes 3.
    EXPECT_EQ(skyrend::bonus_amount(10, 25), 3);
    EXPECT_EQ(skyrend::bonus_amount(500, 20), 100);
    EXPECT_EQ(skyrend::bonus_amount(500, 0), 0);
    // A negative percentage pays nothing; a bonus cannot lower the score.
    EXPECT_EQ(skyrend::bonus_amount(500, -5), 0);
    EXPECT_EQ(skyrend::bonus_amount(0, 25), 0);
}

TEST(BonusMeasures, KeysWithoutADisplayNameAreCapitalisedWordByWord) {
    // Underscores turn into spaces and each word gets a capital.
    EXPECT_EQ(skyrend::score_key_display_name("heavy_bomber"), "Heavy Bomber");
    EXPECT_EQ(skyrend::score_key_display_name("bomber_bomb"), "Bomber Bomb");
    EXPECT_EQ(skyrend::score_key_display_name("drone_bullet"), "Drone Bullet");
    EXPECT_EQ(skyrend::score_key_display_name("zeppelin"), "Zeppelin");
}

TEST(DefeatMessage, FillsTheTimeAndTheEnemiesWithoutTakingTheTextAsAFormat) {
    // Seconds are cut, not rounded: 72.6 s reads 01:12 and 3599.99 s stays 59:59. A negative time
    // counts as 0.
    EXPECT_EQ(BattleSummary::format_time_held(72.6), "01:12");
    EXPECT_EQ(BattleSummary::format_time_held(-3.0), "00:00");
    EXPECT_EQ(BattleSummary::format_time_held(3599.99), "59:59");
    // The first %s takes the time, the first %d the count, and %% becomes a single percent sign.
    // The second %s and directives such as %n stay as text, so no pattern can ask for an argument
    // that is not there.
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"You held for %s and destroyed %d enemies", "You held for 01:12 and destroyed 23 enemies"},
        {"100%% for %s, %d down", "100% for 01:12, 23 down"},
        {"no placeholders", "no placeholders"},
        {"%d before %s", "%d before 01:12"},
        {"%s %n %x %s", "01:12 %n %x %s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BattleSummary::format_defeat_progress(c.pattern, "01:12", 23), c.expected) << c.pattern;
}

// [SECTION] a battle to win or lose

class BattleSummaryTest : public skyrend_test::StoreTest {
protected:
    // The menus are registered as empty nodes, so that a change to one of them finds a scene
    // without building the real menu. The player's combatants are registered before the battle
    // that holds the turret.
    void SetUp() override {
        StoreTest::SetUp();
        engine::SceneTree::register_scene("MainMenu", [] { return std::make_unique<engine::Node>("MainMenu"); });
        engine::SceneTree::register_scene("MapMenu", [] { return std::make_unique<engine::Node>("MapMenu"); });
        skyrend::register_player_combatant_scenes();
        skyrend::register_battle_scene();
    }

    /// A battle of location 1 in play (the countdown over); `before_scene` runs once the campaign
    /// has begun and before the scene loads.
    void start_battle(const std::string& extra_ini = "", const std::function<void()>& before_scene = {}) {
        // 100 s make the held time easy to set: held = 100 − remaining. `extra_ini` follows the
        // [location_1] section, so it must start with its own header.
        write_game_ini("[gameplay]\nlocation_duration_seconds = 100.0\n[campaign]\nlocation_count = 3\n"
                       "[location_1]\nid = \"border\"\nname = \"Border Post\"\n" +
                       extra_ini);
        // The campaign begins after the settings are written and before the scene loads, since the
        // battle takes its location from it. The hook between them can plant a best score that the
        // scene will find on loading.
        skyrend::CampaignState::new_game("Ada");
        if (before_scene) before_scene();
        // Replaces the tree of an earlier call; tests that loop over cases start one battle after
        // another this way.
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        while (battle().countdown_active) step();
    }
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }
    BattleSummary& summary() { return battle().summary; }
    // Valid only while the battle still holds a turret of this type; the cast is not checked.
    skyrend::Turret& turret() { return *dynamic_cast<skyrend::Turret*>(battle().turret); }

    // Listens after each frame so that a short beep is caught before its player is gone. Calling
    // the tree's own step directly skips this.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            tree_->step(DT);
            _listen_for_beeps();
        }
    }

    /// Statistics of a battle whose four bonuses are all earned: base 500 (raw 500), 17/18 shots
    /// (95), 20/20 paratroopers stopped (100), 12/14 aircraft (85), full health (100).
    void win_everything() {
        // The rows add up to the base: 12 × 25 + 20 × 10 = 500. The bonuses are 20, 25, 10 and 25
        // % of it, 400 in all, for a final score of 900. The fields are written directly, so
        // location_score is not recomputed here.
        auto& s = battle().stats;
        s.base_enemy_score = 500;
        s.score_breakdown = {{"helicopter", {12, 25}}, {"paratrooper", {20, 10}}};
        s.score_order = {"helicopter", "paratrooper"};
        s.shots_fired = 18;
        s.shots_hit = 17;
        // 24 spawned but 20 destroyed still gives a homeland of 100 %: the measure divides by
        // destroyed plus landed, and nobody landed.
        s.paratroopers_spawned = 24;
        s.paratroopers_destroyed = 20;
        s.aircraft_spawned = 14;
        s.aircraft_destroyed = 12;
        // Drone bullets spawned without a kill, so a key can appear here that the breakdown lacks.
        s.enemy_spawn_counts = {{"helicopter", 14}, {"paratrooper", 24}, {"drone_bullet", 6}};
        turret().max_health = 100.0;
        turret().health = 100.0;
    }

    /// Runs the victory sequence up to the first frame of the reveal.
    void win() {
        // Steps at most 600 frames, 10 s, so a sequence that never reaches the reveal fails the
        // check below instead of hanging the run.
        battle().start_routine(battle()._trigger_victory());
        for (int n = 0; n < 600 && !summary().victory_reveal_playing; ++n) step();
        // A fatal failure leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(summary().victory_reveal_playing);
        // Beep times count from here, and the beeps heard before the reveal are dropped. The
        // players behind them remain in `heard_` and are not recorded twice.
        reveal_started_at_ = tree_->time();
        beeps_.clear();
    }
    /// Frames until the reveal ends.
    void finish_reveal() {
        // Bounded like the wait for the reveal, with the same fatal check at the end.
        for (int n = 0; n < 600 && summary().victory_reveal_playing; ++n) step();
        ASSERT_FALSE(summary().victory_reveal_playing);
    }

    engine::Grid& table() { return *summary().score_summary_table; }
    // The grid is flat: six cells make a row, and a cell's index is row × 6 + column. A row built
    // with more or fewer cells shifts all rows after it.
    std::size_t row_count() { return table().child_count() / 6; }
    engine::Node* cell(std::size_t row, std::size_t column) { return table().child(row * 6 + column); }
    // Bonus rows put their caption in a label inside a container, so it is looked up by name when
    // the cell is not itself a label. "<no text>" keeps a cell without any label apart from one
    // whose text is empty.
    std::string text(std::size_t row, std::size_t column) {
        engine::Node* n = cell(row, column);
        if (auto* label = dynamic_cast<engine::Label*>(n)) return label->text();
        if (auto* tier = n ? n->get_node_as<engine::Label>("TierLabel") : nullptr) return tier->text();
        return "<no text>";
    }
    std::vector<std::string> row_texts(std::size_t row) {
        std::vector<std::string> out;
        for (std::size_t c = 0; c < 6; ++c) out.push_back(text(row, c));
        return out;
    }
    /// The row whose first cell reads `first` (tier rows by their "Category: Tier" caption prefix).
    std::optional<std::size_t> find_row(const std::string& first) {
        // A prefix match from the start of the caption; the first row that fits wins.
        for (std::size_t r = 0; r < row_count(); ++r)
            if (text(r, 0).rfind(first, 0) == 0) return r;
        return std::nullopt;
    }
    // The star is a named node inside the row's first cell, present only for an earned tier.
    bool has_star(std::size_t row) { return cell(row, 0)->get_node_as<skyrend::NewBestStar>("Star") != nullptr; }

    // Parses the saved file anew on each call, so the tests see what was stored and not what the
    // battle holds in memory.
    nlohmann::json pending_queue() { return nlohmann::json::parse(read_save("pending_scores.json")); }

    struct Beep {
        double at;  ///< seconds after the reveal began
        double hz;
    };
    std::vector<Beep> beeps_;

    std::unique_ptr<engine::SceneTree> tree_;
    double reveal_started_at_ = 0.0;

private:
    // A beep's frequency read back from its first samples: sample 1 = sin(2π f / 44100) × 0.34 × (1 − 1/4851).
    void _listen_for_beeps() {
        // The current scene may no longer be a battle, and battle() would then dereference
        // nothing.
        if (!tree_->current_scene_as<BattleController>()) return;
        for (const auto& child : battle().children()) {
            auto* player = dynamic_cast<engine::GeneratedSoundPlayer*>(child.get());
            if (!player || player->name() != "CountdownBeep") continue;
            bool seen = false;
            // Each player is heard once, though it lives for many frames. Weak references are used
            // because a new player may get the address of a freed one, and a raw pointer would
            // take it for one already heard.
            for (auto& ref : heard_) seen = seen || ref.get() == player;
            if (seen) continue;
            heard_.push_back(player->weak_ref());
            // Two interleaved stereo frames; index 2 is the left channel of sample 1.
            float frames[4] = {};
            player->generator()->open_cursor()->read(frames, 2);
            const double amplitude = 0.34 * (1.0 - 1.0 / 4851.0);
            // Undoes the sine: with the amplitude divided out, the arcsine is the phase gained in
            // one sample. This holds for frequencies below 11025 Hz, well above the dings used
            // here.
            const double hz = std::asin(frames[2] / amplitude) * 44100.0 / (2.0 * std::numbers::pi);
            beeps_.push_back({tree_->time() - reveal_started_at_, hz});
        }
    }
    std::vector<engine::WeakRef<engine::Node>> heard_;
};

// [SECTION] bonuses and the final score

TEST_F(BattleSummaryTest, EveryBonusIsAShareOfTheSameBase) {
    start_battle();
    // Nobody landed, so 30 destroyed make 100 % for the homeland. The shares of 500 are 100, 125,
    // 50 and 0, so the final score is 775. A bonus is not taken from a total already raised by
    // another.
    auto& s = battle().stats;
    s.base_enemy_score = 500;
    s.shots_fired = 18;
    s.shots_hit = 17;
    s.paratroopers_destroyed = 30;
    s.aircraft_spawned = 14;
    s.aircraft_destroyed = 12;
    turret().max_health = 100.0;
    turret().health = 72.0;

    EXPECT_EQ(summary()._calculate_final_score(), 775);
    const auto b = summary()._compute_bonuses();
    const struct {
        BonusCategory category;
        int measure, percent, bonus;
        const char* tier;
    } expected[] = {
        {BonusCategory::accuracy, 95, 20, 100, "Sharpshooter"},
        {BonusCategory::homeland, 100, 25, 125, "Impenetrable"},
        {BonusCategory::airspace, 85, 10, 50, "Superior"},
        {BonusCategory::hull, 72, 0, 0, "Battered"},
    };
    for (const auto& e : expected) {
        // Names the category in a failure, since the checks in the loop share the same lines.
        SCOPED_TRACE(std::string(skyrend::bonus_category_title(e.category)));
        EXPECT_EQ(b[e.category].measure.percent, e.measure);
        EXPECT_EQ(b[e.category].tier.percent, e.percent);
        EXPECT_EQ(b[e.category].bonus, e.bonus);
        EXPECT_EQ(b[e.category].tier.name, e.tier);
    }

    // 17/19 is 89.5 %, raised to 90, one tier down: 75 in place of 100. The call itself refreshes
    // location_score, without a call to _calculate_final_score.
    battle().register_shot_fired();  // 17/19: 90, "Crack Shot", 15% — recomputed at once
    EXPECT_EQ(s.location_score, 500 + 75 + 125 + 50);
}

TEST_F(BattleSummaryTest, TiersComeFromGameIni) {
    // Only these keys are replaced; tier limits and the other names keep their defaults.
    start_battle(
        "[scoring]\naccuracy_tier_95_percent = 40\naccuracy_tier_95_name = \"Hawkeye\"\n"
        "hull_tier_below_name = \"Wreck\"\nairspace_tier_85_percent = 0\n");
    auto& s = battle().stats;
    s.base_enemy_score = 100;
    // 19/20 is exactly 95, so the changed tier applies and pays 40 % of 100. No other category
    // adds to it, which gives 140.
    s.shots_fired = 20;
    s.shots_hit = 19;
    s.aircraft_spawned = 14;
    s.aircraft_destroyed = 12;
    turret().health = 10.0;
    const auto b = summary()._compute_bonuses();
    EXPECT_EQ(b[BonusCategory::accuracy].tier.name, "Hawkeye");
    EXPECT_EQ(b[BonusCategory::accuracy].bonus, 40);
    EXPECT_EQ(b[BonusCategory::hull].tier.name, "Wreck");
    EXPECT_EQ(b[BonusCategory::airspace].tier.name, "Superior") << "a tier of 0% keeps its name";
    // Earned depends on the tier's percentage, not on having reached a named tier.
    EXPECT_FALSE(b[BonusCategory::airspace].earned());
    EXPECT_EQ(summary()._calculate_final_score(), 140);
}

// [SECTION] the statistics record

TEST_F(BattleSummaryTest, StatisticsRecordHoldsEveryKeyInOrder) {
    start_battle("[scoring]\ndrone_destroyed = 15\n");
    win_everything();
    // Three landings bring the homeland to 20 of 23, or 86 %.
    battle().stats.landed_left = 1;
    battle().stats.landed_right = 2;
    turret().health = 72.0;
    // The fields were set by hand, so the score has to be stored before the record is made, as the
    // record's final_score is checked below.
    battle().stats.location_score = summary()._calculate_final_score();
    // The ordered JSON type keeps the order of insertion; the plain one would sort its keys and
    // the order check would mean nothing.
    const nlohmann::ordered_json r = summary()._best_score_stats();

    std::vector<std::string> keys;
    for (const auto& item : r.items()) keys.push_back(item.key());
    std::vector<std::string> expected = {
        "level_id", "level_number", "level_name", "final_score", "base_enemy_score", "raw_score",
        "accuracy_percent", "accuracy_bonus_percent", "accuracy_bonus", "shots_hit", "shots_fired", "shots_missed",
        "airspace_percent", "airspace_bonus_percent", "airspace_bonus", "aircraft_destroyed", "aircraft_total",
        "homeland_percent", "homeland_bonus_percent", "homeland_bonus", "paratroopers_spawned",
        "troopers_destroyed", "troopers_landed_left", "troopers_landed_right", "troopers_landed", "troopers_total",
        "hull_percent", "hull_bonus_percent", "hull_bonus", "score_breakdown", "enemy_spawn_counts"};
    // Four keys for each of six kinds, 24 after the 31 fixed ones. The kinds are listed whether or
    // not one was killed, so records keep the same shape.
    for (const char* key : {"helicopter", "paratrooper", "bomber", "bomber_bomb", "drone", "drone_bullet"})
        for (const char* part : {"_spawned", "_destroyed", "_points_each", "_score"}) expected.push_back(key + std::string(part));
    EXPECT_EQ(keys, expected);

    EXPECT_EQ(r["level_id"], "border");
    EXPECT_EQ(r["level_name"], "Border Post");
    EXPECT_EQ(r["final_score"], 500 + 100 + 50 + 50);  // 20/23 troopers stopped: 86, "Guarded", 10%
    EXPECT_EQ(r["raw_score"], 500);
    // Derived from the two counts, 18 − 17, not from register_shot_missed calls.
    EXPECT_EQ(r["shots_missed"], 1);
    EXPECT_EQ(r["homeland_percent"], 86);
    EXPECT_EQ(r["troopers_landed"], 3);
    EXPECT_EQ(r["hull_percent"], 72);
    EXPECT_EQ(r["hull_bonus"], 0);
    EXPECT_EQ(r["score_breakdown"]["helicopter"], (nlohmann::json{{"count", 12}, {"points", 25}}));
    EXPECT_EQ(r["enemy_spawn_counts"]["drone_bullet"], 6);
    // Count times points: 12 × 25.
    EXPECT_EQ(r["helicopter_score"], 300);
    EXPECT_EQ(r["drone_bullet_spawned"], 6);
    EXPECT_EQ(r["drone_destroyed"], 0);
    EXPECT_EQ(r["drone_points_each"], 15) << "a key without kills reports its configured points";
    // Neither killed nor given points in the settings, so it reports 0.
    EXPECT_EQ(r["bomber_points_each"], 0);

    battle().stats.score_breakdown["helicopter"].count = 99;
    EXPECT_EQ(r["score_breakdown"]["helicopter"]["count"], 12) << "a copy, not a view";
}

// [SECTION] the summary table

TEST_F(BattleSummaryTest, TableReconcilesKillsBonusesAndFinalScore) {
    start_battle();
    win_everything();
    // Adds 80 points to the rows but not to base_enemy_score. The key has no configured display
    // name and tests the capitalised fallback.
    battle().stats.score_breakdown["heavy_bomber"] = {2, 40};
    battle().stats.score_order.push_back("heavy_bomber");
    battle().stats.location_score = summary()._calculate_final_score();
    summary()._populate_victory_score_summary();

    EXPECT_EQ(row_texts(0), (std::vector<std::string>{"", "COUNT", "", "PTS", "", "TOTAL"}));
    EXPECT_EQ(row_texts(1), (std::vector<std::string>{"Helicopter", "12", "x", "25", "=", "300"}));
    EXPECT_EQ(row_texts(3), (std::vector<std::string>{"Heavy Bomber", "2", "x", "40", "=", "80"}));
    // The amount starts at "0" because the reveal counts it up; the value it will reach is in
    // victory_base_target.
    EXPECT_EQ(row_texts(4), (std::vector<std::string>{"Score", "", "", "", "", "0"}));
    EXPECT_EQ(summary().victory_base_label, cell(4, 5));
    const auto size_of = [&](std::size_t r, std::size_t c) { return dynamic_cast<engine::Label*>(cell(r, c))->style().size; };
    EXPECT_EQ(size_of(0, 1), 32) << "the header is emphasised";
    EXPECT_EQ(size_of(1, 0), 30);
    EXPECT_EQ(size_of(12, 5), 32) << "so is the final row";
    // The sum of the rows shown, 300 + 200 + 80, and not base_enemy_score, which is still 500.
    EXPECT_EQ(summary().victory_base_target, 580);
    EXPECT_EQ(text(6, 0), "Bonuses");
    EXPECT_EQ(row_texts(7), (std::vector<std::string>{"Accuracy: Sharpshooter", "95% (17/18 Shots)", "", "+20%", "", "0"}));
    EXPECT_EQ(text(8, 1), "100% (20/20 Troopers)");
    EXPECT_EQ(text(9, 1), "85% (12/14 Aircraft)");
    EXPECT_EQ(row_texts(10), (std::vector<std::string>{"Hull: Flawless", "100% (100/100 HP)", "", "+25%", "", "0"}));
    EXPECT_EQ(row_texts(12), (std::vector<std::string>{"Final Score", "", "", "", "", "0"}));
    // Header, three kinds, Score, spacer, heading, four bonuses, spacer, Final Score. The row
    // numbers used in this test rest on that order.
    EXPECT_EQ(row_count(), 13u);

    // One step per bonus row in table order, then the final row; step i therefore belongs to row 7
    // + i.
    ASSERT_EQ(summary().victory_reveal_steps.size(), 5u);
    const auto& final_step = summary().victory_reveal_steps.back();
    EXPECT_TRUE(final_step.final_row);
    EXPECT_EQ(final_step.target, battle().stats.location_score);
    EXPECT_EQ(final_step.pop_cell, cell(12, 0));
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& step = summary().victory_reveal_steps[i];
        EXPECT_TRUE(step.star_row);
        EXPECT_EQ(step.pop_cell, cell(7 + i, 0));
        EXPECT_TRUE(has_star(7 + i));
        // Hidden by alpha and not by visibility, so the rows can hold their place in the layout
        // from the start.
        for (auto* c : step.cells) EXPECT_EQ(c->modulate().a, 0.0) << "revealed later";
    }
    EXPECT_EQ(summary().victory_reveal_steps[0].target, 100);
    EXPECT_EQ(dynamic_cast<engine::Control*>(cell(4, 5))->modulate().a, 1.0) << "the Score row shows from the start";

    // Sizes are set when a frame lays out the containers, so they can be read only after a step.
    tree_->step(DT);  // layout
    EXPECT_DOUBLE_EQ(table().size().x, 766.0);
    EXPECT_DOUBLE_EQ(dynamic_cast<engine::Control*>(cell(5, 0))->size().y, 8.0) << "spacer";
    EXPECT_DOUBLE_EQ(dynamic_cast<engine::Control*>(cell(4, 1))->size().x, 270.0);

    summary()._populate_victory_score_summary();
    EXPECT_EQ(row_count(), 13u) << "filling again replaces the rows";
}

TEST_F(BattleSummaryTest, NoShotNoTroopersNoAircraftAndABatteredHull) {
    start_battle();
    auto& s = battle().stats;
    s.base_enemy_score = 0;
    s.shots_fired = s.shots_hit = 0;
    s.paratroopers_destroyed = s.landed_left = s.landed_right = 0;
    s.aircraft_spawned = s.aircraft_destroyed = 0;
    turret().max_health = 200.0;
    // 58 of 200 is 0.29, which is cut to 28 in doubles and lies below the hull's tiers.
    turret().health = 58.0;
    summary()._populate_victory_score_summary();

    EXPECT_EQ(row_texts(4), (std::vector<std::string>{"Accuracy: Rookie", "100% (0/0 Shots)", "", "0%", "", "0"}));
    EXPECT_FALSE(has_star(4));
    EXPECT_TRUE(cell(4, 0)->find_child("StarSlot")) << "the star's room stays";
    EXPECT_EQ(row_texts(5), (std::vector<std::string>{"Hull: Battered", "28% (58/200 HP)", "", "0%", "", "0"}));
    // A category with nothing to measure gets no row at all, except accuracy, which appears even
    // for 0 of 0 shots.
    EXPECT_FALSE(find_row("Homeland")) << "no paratrooper destroyed or landed";
    EXPECT_FALSE(find_row("Airspace")) << "no aircraft spawned";
    // Header, Score, spacer, heading, two bonuses, spacer, Final Score.
    EXPECT_EQ(row_count(), 8u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_FALSE(summary().victory_reveal_steps[i].star_row);
        // An unearned row has no cell to pop.
        EXPECT_EQ(summary().victory_reveal_steps[i].pop_cell, nullptr);
    }
}

TEST_F(BattleSummaryTest, ABaseOfZeroStillShowsEarnedTiersWithTheirStars) {
    start_battle();
    win_everything();
    // 20 % of 0 is 0, yet the tier is still reached: the star follows the tier, not the points.
    battle().stats.base_enemy_score = 0;
    battle().stats.location_score = summary()._calculate_final_score();
    EXPECT_EQ(battle().stats.location_score, 0);
    summary()._populate_victory_score_summary();
    const auto row = find_row("Accuracy");
    ASSERT_TRUE(row);
    EXPECT_EQ(text(*row, 3), "+20%");
    EXPECT_TRUE(has_star(*row));
    EXPECT_EQ(summary().victory_reveal_steps[0].target, 0);
}

// [SECTION] recording the result, the reveal and the badge

TEST_F(BattleSummaryTest, ANewBestIsStoredQueuedAndRevealedWithItsBadge) {
    // The sheet must be in the test pack before the scene loads, or the badge would be built
    // without its star.
    std::filesystem::create_directories(pack_.path() / "sprites");
    std::filesystem::copy_file(std::filesystem::path(SKYREND_SOURCE_PACK_DIR) / "sprites/star-sheet.png",
                               pack_.path() / "sprites/star-sheet.png");
    start_battle();
    win_everything();
    ASSERT_NO_FATAL_FAILURE(win());

    EXPECT_TRUE(summary().location_score_improved);
    EXPECT_EQ(summary().location_high_score, 900);
    // The labels already hold the final numbers while the table is still counting up: the result
    // is stored before the reveal begins.
    EXPECT_EQ(battle().high_score_label->text(), "BEST: 900") << "the HUD shows the new best at once";
    EXPECT_EQ(battle().total_score_label->text(), "TOTAL: 900");
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(1), 900);
    EXPECT_EQ(skyrend::ScoreStore::get_location_best_stats(1)["hull_percent"], 100);
    EXPECT_EQ(summary().campaign_total_score, 900);
    // The service is off, so the score stays in the queue on disk with its full statistics.
    const nlohmann::json queue = pending_queue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["score"], 900);
    EXPECT_EQ(queue[0]["campaign_total"], 900);
    EXPECT_EQ(queue[0]["stats"]["final_score"], 900);
    int clients = 0;
    for (const auto& child : battle().children()) clients += dynamic_cast<skyrend::LeaderboardClient*>(child.get()) != nullptr;
    EXPECT_EQ(clients, 0) << "the client removed itself once it answered (the service is off)";

    EXPECT_TRUE(table().visible());
    EXPECT_FALSE(summary().new_best_badge->visible()) << "the badge waits for the end of the reveal";
    const engine::Rect2 t = table().rect();
    // The 766 px table is centred on the 1280 px screen: (1280 − 766) / 2 = 257.
    EXPECT_DOUBLE_EQ(t.position.x, 257.0);
    // 92 is the sum of what stands above the table: 26 of margin, 50 for the title and a gap of
    // 16.
    EXPECT_DOUBLE_EQ(t.position.y, battle().overlay_panel->rect().position.y + 92.0);
    EXPECT_DOUBLE_EQ(battle().continue_button->rect().position.y, t.position.y + t.size.y + 58.0) << "room for the badge";
    EXPECT_DOUBLE_EQ(battle().overlay_panel->rect().size.x, 818.0);
    // From top to bottom: margin, title, gap, table, gap with the badge's room, buttons, margin.
    EXPECT_DOUBLE_EQ(battle().overlay_panel->rect().size.y, 26 + 50 + 16 + t.size.y + 58 + 50 + 26);
    EXPECT_DOUBLE_EQ(battle().exit_button->rect().position.x, 748.0);

    ASSERT_NO_FATAL_FAILURE(finish_reveal());
    engine::Container& badge = *summary().new_best_badge;
    EXPECT_TRUE(badge.visible());
    EXPECT_EQ(summary().new_best_badge_label->text(), "NEW BEST SCORE 900");
    // 340 px wide and centred: (1280 − 340) / 2 = 470. It lies 2 px under the table, inside the 58
    // px kept free for it.
    EXPECT_DOUBLE_EQ(badge.rect().position.x, 470.0);
    EXPECT_DOUBLE_EQ(badge.rect().position.y, t.position.y + t.size.y + 2.0);
    EXPECT_DOUBLE_EQ(badge.rect().size.x, 340.0);
    ASSERT_NE(summary().new_best_badge_star->sprite(), nullptr);
    EXPECT_TRUE(summary().new_best_badge_star->sprite()->is_playing());
    // The counting must end on the exact target, not on the value of the last frame before it.
    for (const auto& s : summary().victory_reveal_steps) EXPECT_EQ(s.count_label->text(), std::to_string(s.target));

    double widest = 1.0;
    // Takes the largest scale seen in one second, so the check does not depend on the frame at
    // which the badge is widest.
    for (int i = 0; i < 60; ++i) {
        step();
        widest = std::max(widest, badge.scale().x);
    }
    EXPECT_NEAR(widest, 1.04, 0.002) << "the badge breathes";
}

// However many kinds of kill there were, the victory panel fits the 720 px screen (in a smaller
// type when it must), the table and buttons stay inside it, and its cells are clipped to it.
TEST_F(BattleSummaryTest, TheVictoryPanelFitsTheScreenWithManyScoreRows) {
    for (int kinds : {2, 7, 9, 14}) {
        // Otherwise the score of the first round would remain the best, and later rounds would
        // leave no room for the badge.
        skyrend::ScoreStore::reset_scores();  // each a new best, with the badge's room
        start_battle();
        win_everything();
        auto& s = battle().stats;
        // Starts at 2 because helicopter and paratrooper are already in the breakdown, so `kinds`
        // is the total.
        for (int k = 2; k < kinds; ++k) {
            const std::string key = "kind_" + std::to_string(k);
            s.score_breakdown[key] = {k, 10};
            s.score_order.push_back(key);
        }
        ASSERT_NO_FATAL_FAILURE(win());
        ASSERT_TRUE(summary().location_score_improved);
        // The ten fixed rows are the header, Score, the heading, four bonuses, Final Score and two
        // spacers.
        EXPECT_EQ(row_count(), static_cast<std::size_t>(kinds) + 10) << kinds;  // heading, score, bonuses …
        const engine::Rect2 panel = battle().overlay_panel->rect();
        // The table's rect is unscaled, so its size must be multiplied by the scale to compare it
        // with the panel; its position is kept.
        const double drawn = table().scale().x;  // below 1 only past the smallest type
        const engine::Rect2 t{table().rect().position, table().rect().size * drawn};
        EXPECT_GE(panel.position.y, 0.0) << kinds;
        EXPECT_LE(panel.end().y, 720.0) << kinds;
        EXPECT_GE(t.position.y, panel.position.y) << kinds;
        EXPECT_LE(battle().continue_button->rect().end().y, panel.end().y) << kinds;
        EXPECT_GE(battle().continue_button->rect().position.y, t.end().y) << kinds;
        const auto clip = table().children_clip_rect();
        ASSERT_TRUE(clip.has_value());
        // The clip is given in the table's own coordinates: scale it first, then move it by the
        // table's position.
        const engine::Rect2 on_layer{clip->position * drawn + t.position, clip->size * drawn};
        EXPECT_GE(on_layer.position.x, panel.position.x) << kinds;
        EXPECT_LE(on_layer.end().x, panel.end().x) << kinds;
        EXPECT_GE(on_layer.position.y, panel.position.y) << kinds;
        EXPECT_LE(on_layer.end().y, panel.end().y) << kinds;
        EXPECT_GT(on_layer.size.x, t.size.x) << "a popping cell may grow past the table, not past the panel";
        // Up to nine kinds fit at scale 1; with 14 the table as a whole is drawn smaller.
        EXPECT_EQ(drawn < 1.0, kinds > 9) << kinds << ": a smaller type first, then smaller as a whole";
    }
}

// Whatever is behind an overlay's panel (battlefield, HUD, timer) is dimmed.
TEST_F(BattleSummaryTest, EveryOverlayDimsTheWholeScreenBehindItsPanel) {
    start_battle();
    for (engine::CanvasLayer* layer : {battle().overlay, battle().pause_overlay}) {
        ASSERT_NE(layer, nullptr);
        // Children draw in order, so the dim has to stay the first child. Anything added before it
        // would lie under it, and a dim added later would cover the panel.
        auto* dim = dynamic_cast<engine::ColorRect*>(layer->child(0));
        ASSERT_NE(dim, nullptr) << layer->name() << ": the dim draws first, under the panel";
        EXPECT_EQ(dim->size(), engine::Vec2(1280.0, 720.0));
        EXPECT_EQ(dim->position(), engine::Vec2());
        EXPECT_GE(dim->color().a, 0.5);
        EXPECT_TRUE(dim->visible());
    }
}

TEST_F(BattleSummaryTest, AVictoryBelowTheBestLeavesNoRoomForTheBadgeAndStillQueues) {
    // The best of 5000 is stored before the scene loads, so the battle starts with it as the score
    // to beat.
    start_battle("", [] { ASSERT_TRUE(skyrend::ScoreStore::submit_location_score(1, 5000)); });
    win_everything();
    ASSERT_NO_FATAL_FAILURE(win());

    EXPECT_FALSE(summary().location_score_improved);
    EXPECT_EQ(summary().location_high_score, 5000);
    EXPECT_EQ(skyrend::ScoreStore::get_location_high_score(1), 5000);
    EXPECT_EQ(pending_queue().size(), 1u);
    const engine::Rect2 t = table().rect();
    // A gap of 18 in place of 58: the 40 px for the badge are left out, and the panel is shorter
    // by as much.
    EXPECT_DOUBLE_EQ(battle().continue_button->rect().position.y, t.position.y + t.size.y + 18.0);
    EXPECT_DOUBLE_EQ(battle().overlay_panel->rect().size.y, 26 + 50 + 16 + t.size.y + 18 + 50 + 26);

    ASSERT_NO_FATAL_FAILURE(finish_reveal());
    // Half a second more, so that a badge or ding arriving late would also be caught.
    step(30);
    EXPECT_FALSE(summary().new_best_badge->visible());
    // 1180 Hz is the new-best ding; the nearest other pitch of the reveal is 980, far outside the
    // 5 Hz allowed.
    for (const Beep& b : beeps_) EXPECT_GT(std::abs(b.hz - 1180.0), 5.0) << "no new-best ding";
}

TEST_F(BattleSummaryTest, AFirstVictoryScoringZeroIsNotRecordedButIsQueued) {
    start_battle();
    // 0 does not beat a best of 0, so no score file is written, but the victory itself still goes
    // to the queue.
    ASSERT_NO_FATAL_FAILURE(win());
    EXPECT_EQ(battle().stats.location_score, 0);
    EXPECT_FALSE(summary().location_score_improved);
    EXPECT_FALSE(save_exists("scores.cfg"));
    ASSERT_EQ(pending_queue().size(), 1u);
    EXPECT_EQ(pending_queue()[0]["score"], 0);
}

TEST_F(BattleSummaryTest, RevealStepsDingUpwardsAndAddUpToTheirTime) {
    // The bonus dings climb from 520 in steps of 90, then come 980 for the final row and 1180 for
    // the new best. With 2 of 18 hits accuracy is 12 % and earns nothing: the next row takes 520,
    // so 790 is missing, and the reveal is 0.35 s shorter.
    const struct {
        const char* name;
        int shots_hit;  // of 18
        std::vector<double> dings;
        double first_ding_at, seconds;
    } cases[] = {
        {"all four bonuses earned", 17, {520, 610, 700, 790, 980, 1180}, 0.5 + 0.16, 3.56},
        // A bonus of 0 counts nothing: its row takes only the gap, and the next row dings first.
        {"accuracy unearned", 2, {520, 610, 700, 980, 1180}, 0.5 + 0.16 + 0.16, 3.21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to be a new best, or its last ding would not sound.
        skyrend::ScoreStore::reset_scores();
        start_battle();
        win_everything();
        battle().stats.shots_hit = c.shots_hit;
        ASSERT_NO_FATAL_FAILURE(win());
        ASSERT_NO_FATAL_FAILURE(finish_reveal());
        const double took = tree_->time() - reveal_started_at_;
        EXPECT_NEAR(took, c.seconds, DT + 1e-9);
        // Fatal, since the loop and back() below rely on the beeps being there.
        ASSERT_EQ(beeps_.size(), c.dings.size());
        for (std::size_t i = 0; i < beeps_.size(); ++i) EXPECT_NEAR(beeps_[i].hz, c.dings[i], 1.0) << i;
        EXPECT_NEAR(beeps_.back().at, c.seconds, DT + 1e-9) << "the new-best ding closes the reveal";
        EXPECT_NEAR(beeps_[0].at, c.first_ding_at, DT + 1e-9);
        // Ends this case's battle before the scores are reset and the next one is built.
        tree_.reset();
    }
}

TEST_F(BattleSummaryTest, CompletingTheRevealInstantlyShowsTheFinishedTable) {
    start_battle();
    win_everything();
    ASSERT_NO_FATAL_FAILURE(win());
    // 20 frames are a third of a second, before the first ding at 0.66 s, so nearly everything is
    // still to be completed.
    step(20);
    summary()._complete_victory_reveal_instantly();
    EXPECT_FALSE(summary().victory_reveal_playing);
    EXPECT_EQ(summary().victory_base_label->text(), "500");
    for (const auto& s : summary().victory_reveal_steps) {
        EXPECT_EQ(s.count_label->text(), std::to_string(s.target));
        for (auto* c : s.cells) EXPECT_EQ(c->modulate().a, 1.0);
    }
    EXPECT_TRUE(summary().new_best_badge->visible());
    // Then 300 frames, 5 s, which is longer than the whole reveal of 3.56 s; a step still running
    // would be heard.
    beeps_.clear();
    step(300);
    EXPECT_TRUE(beeps_.empty()) << "the stopped reveal plays nothing more";
    EXPECT_EQ(summary().victory_reveal_steps.back().count_label->text(), "900");
    // Completed this way, the badge shows without the breathing that follows a normal reveal.
    EXPECT_DOUBLE_EQ(summary().new_best_badge->scale().x, 1.0) << "a still picture";
}

// [SECTION] the defeat

// The message agrees with the count, and only a turret that held half the battle hears "So close".
TEST_F(BattleSummaryTest, DefeatMessageFitsHowTheBattleWent) {
    // Exactly half, 50.0 s, counts as close and 49.9 s does not. The enemies are aircraft plus
    // paratroopers, and 0 takes the plural. The time is cut to whole seconds, so 49.9 reads 00:49.
    const struct {
        double held;  ///< s of the 100 s battle
        int aircraft, paratroopers;
        const char* text;
    } cases[] = {
        {72.6, 1, 0, "So close - one more try?\n\nYou held for 01:12 and destroyed 1 enemy"},
        {50.0, 0, 0, "So close - one more try?\n\nYou held for 00:50 and destroyed 0 enemies"},
        {12.0, 0, 1, "They broke through early - one more try?\n\nYou held for 00:12 and destroyed 1 enemy"},
        {49.9, 2, 3, "They broke through early - one more try?\n\nYou held for 00:49 and destroyed 5 enemies"},
    };
    for (const auto& c : cases) {
        start_battle();
        // The held time is the duration minus what remains, so the test sets the remainder instead
        // of playing the battle.
        battle().location_time_remaining = 100.0 - c.held;
        battle().stats.aircraft_destroyed = c.aircraft;
        battle().stats.paratroopers_destroyed = c.paratroopers;
        battle().on_turret_destroyed();
        // Waits for the defeat sequence to clear countdown_active, for 10 s at most; the extra
        // step after it gives the overlay a frame to settle.
        for (int n = 0; n < 600 && battle().countdown_active; ++n) step();
        step();
        EXPECT_EQ(battle().score_summary_label->text(), c.text) << c.held;
    }
}

TEST_F(BattleSummaryTest, DefeatShowsHowLongTheTurretHeldAndHowManyFell) {
    start_battle();
    battle().location_time_remaining = 100.0 - 72.6;
    // 14 aircraft and 9 paratroopers make the 23 in the message; the three bombs below must not
    // raise it to 26.
    battle().stats.aircraft_destroyed = 14;
    battle().stats.paratroopers_destroyed = 9;
    battle().stats.score_breakdown["bomber_bomb"] = {3, 5};  // bombs shot down are no enemies destroyed
    battle().on_turret_destroyed();
    for (int n = 0; n < 600 && battle().countdown_active; ++n) step();
    step();

    engine::Label& message = *battle().score_summary_label;
    EXPECT_TRUE(message.visible());
    EXPECT_EQ(message.text(), "So close - one more try?\n\nYou held for 01:12 and destroyed 23 enemies");
    EXPECT_EQ(message.style().size, 24);
    EXPECT_TRUE(message.autowrap());
    EXPECT_FALSE(table().visible());
    EXPECT_FALSE(summary().new_best_badge->visible());
    // Turns position and size into left, top, right and bottom, so a failure prints edges that can
    // be compared directly.
    const auto ltrb = [](const engine::Rect2& r) {
        return std::array<double, 4>{r.position.x, r.position.y, r.position.x + r.size.x, r.position.y + r.size.y};
    };
    // 480 × 464 px, centred on the 1280 × 720 screen. The defeat uses this fixed layout, while the
    // victory panel follows the height of its table.
    EXPECT_EQ(ltrb(battle().overlay_panel->rect()), (std::array<double, 4>{400, 128, 880, 592}));
    EXPECT_EQ(ltrb(battle().game_over_label->rect()), (std::array<double, 4>{430, 154, 850, 204}));
    EXPECT_EQ(ltrb(message.rect()), (std::array<double, 4>{430, 220, 850, 370}));
    // The three buttons are 280 × 50 px and stand 64 px apart, which leaves gaps of 14.
    EXPECT_EQ(ltrb(battle().restart_button->rect()), (std::array<double, 4>{500, 388, 780, 438}));
    EXPECT_EQ(ltrb(battle().main_menu_button->rect()), (std::array<double, 4>{500, 452, 780, 502}));
    EXPECT_EQ(ltrb(battle().exit_button->rect()), (std::array<double, 4>{500, 516, 780, 566}));
    EXPECT_FALSE(save_exists("pending_scores.json")) << "a defeat records nothing";
}

TEST_F(BattleSummaryTest, AMissingStarSheetWarnsAndTheBadgeShowsNoStar) {
    start_battle();  // the test pack holds no pictures
    // At least one warning: the number of tries to load the sheet is left open.
    EXPECT_GE(log.count_containing("Could not load new best star sheet."), 1u);
    // The star node itself exists without its picture, so code that animates it must allow for a
    // null sprite.
    EXPECT_EQ(summary().new_best_badge_star->sprite(), nullptr);
}

}  // namespace
