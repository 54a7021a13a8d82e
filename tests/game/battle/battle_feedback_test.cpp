// The HUD and the battle's feedback in a real battle scene stepped at 1/60 s: label looks, the
// score count-up and pop, the timer's last seconds, the generated beep and tick measured sample
// by sample, the damage vignette (its picture, its strength, on screen), the camera shake and
// vibration requests.
#include "game/battle/battle_feedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/generated_sound_player.h"
#include "engine/core/scene_tree.h"
#include "engine/render/draw_tree.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/picture.h"
#include "game/scenes/battle_scene.h"
#include "game/battle/battle_controller.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::BattleController;
constexpr double DT = 1.0 / 60.0;
constexpr double TWO_PI = 2.0 * engine::PI;

// Splits 0xRRGGBB into its bytes: 0xffaf4d gives 255, 175 and 77.
engine::Color rgb(unsigned hex) {
    return engine::Color::from_bytes(static_cast<int>(hex >> 16), static_cast<int>((hex >> 8) & 0xff),
                                     static_cast<int>(hex & 0xff));
}

// Compares red, green and blue; alpha is left out, so a test that cares about it must check it
// itself.
void expect_color(engine::Color actual, engine::Color expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

/// Stands in for the turret: only its health ratio.
struct HealthyTurret : engine::Node2D, skyrend::HealthReporting {
    HealthyTurret() : engine::Node2D("TestTurret") {}
    // Written directly by the tests; the feedback reads it through get_health_ratio in the next
    // step.
    double ratio = 1.0;
    double get_health_ratio() const override { return ratio; }
};

// Holds one battle in its own scene tree. The tests reach into the controller and its feedback
// through battle() and feedback(), which look the scene up anew at each call and so need
// start_battle to have run.
class BattleFeedbackTest : public skyrend_test::StoreTest {
protected:
    // The scene goes first, while the store set up by the base fixture is still there for anything
    // its nodes do on their way out.
    void TearDown() override {
        tree_.reset();
        StoreTest::TearDown();
    }

    /// A battle of `duration` s with `extra_ini`; past its countdown unless told otherwise.
    void start_battle(const std::string& extra_ini = "", double duration = 60.0, bool skip_countdown = true) {
        skyrend::register_battle_scene();
        // The extra text follows the [gameplay] keys, so it must open with a section header of its
        // own; bare keys would land in [gameplay]. The file is written before the scene is
        // instantiated, so the battle starts from these values.
        write_game_ini("[gameplay]\nlocation_duration_seconds = " + std::to_string(duration) + "\n" + extra_ini);
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        // Requests to vibrate are recorded here instead of reaching a device. The hook belongs to
        // the battle's feedback, so it can be set only once the scene exists, and a new battle
        // needs it set again.
        battle().feedback.vibrate_device = [this](int ms, double amplitude) { vibrations.emplace_back(ms, amplitude); };
        if (skip_countdown)
            while (battle().countdown_active) step();
    }
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }
    skyrend::BattleFeedback& feedback() { return battle().feedback; }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree_->step(DT);
    }
    // Counts the battle's direct children of that name; a match adds 1 and anything else 0. A
    // player already queued for deletion counts as gone, even if its node is still in the list.
    std::size_t players_named(const std::string& name) {
        std::size_t n = 0;
        for (const auto& child : battle().children()) n += child->name() == name && !child->is_queued_for_deletion();
        return n;
    }
    /// Every frame pushed into a generated player, as (left, right) pairs.
    static std::vector<std::pair<float, float>> pull(engine::GeneratedSoundPlayer& player) {
        // Two floats to a frame, and room for one frame more than the buffer can hold: a capacity
        // of 5292 gives 10586 floats and a read of up to 5293 frames. The number actually read is
        // thus the number pushed, not a limit set by this array.
        std::vector<float> interleaved(player.generator()->capacity_frames() * 2 + 2);
        const std::size_t n = player.generator()->open_cursor()->read(interleaved.data(), interleaved.size() / 2);
        std::vector<std::pair<float, float>> frames;
        for (std::size_t i = 0; i < n; ++i) frames.emplace_back(interleaved[2 * i], interleaved[2 * i + 1]);
        return frames;
    }

    // Declared before the tree, so it is destroyed after it: sound players in the scene still have
    // their server while they are torn down. It opens no audio device.
    engine::AudioServer audio_{{.use_device = false}};
    std::unique_ptr<engine::SceneTree> tree_;
    // Milliseconds and amplitude of each vibration request, in the order they came.
    std::vector<std::pair<int, double>> vibrations;
};

// [SECTION] labels

TEST_F(BattleFeedbackTest, HudLabelsGetTheHudLookAtTheirSizesAndTheCountdownItsOwn) {
    // The countdown is left running, because the last checks need the label while it still shows
    // its first step.
    start_battle("[ui]\nhud_font_size = 24\nhud_outline_size = 3\n", 60.0, false);
    const BattleController& b = battle();
    // The first six follow the configured 24. The others have sizes of their own that this key
    // does not change, yet all eleven share the colours and the configured outline of 3.
    const std::pair<const engine::Label*, int> sizes[] = {
        {b.score_label, 24},       {b.high_score_label, 24},    {b.total_score_label, 24},
        {b.landed_left_label, 24}, {b.landed_right_label, 24},  {b.restart_label, 24},
        {b.score_summary_label, 20}, {b.location_name_label, 30}, {b.timer_label, 32},
        {b.game_over_label, 48},   {b.pause_title_label, 48},
    };
    for (const auto& [label, size] : sizes) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->name());
        EXPECT_EQ(label->style().size, size);
        expect_color(*label->style().color, rgb(0xffe56a));
        EXPECT_EQ(label->style().outline_size, 3);
        expect_color(label->style().outline_color, rgb(0x3f3e56));
    }
    // The countdown keeps its own outline of 8 although hud_outline_size is 3 here.
    const engine::Label& countdown = *b.feedback.countdown_label;
    EXPECT_EQ(countdown.text(), "3") << "the first countdown step";
    EXPECT_EQ(countdown.style().size, 128);
    EXPECT_EQ(countdown.style().outline_size, 8);
    expect_color(countdown.style().outline_color, rgb(0x141620));
    EXPECT_EQ(countdown.rect(), (engine::Rect2{{0, 240}, {1280, 180}}));
    EXPECT_EQ(b.feedback.countdown_layer->name(), "CountdownOverlay");
}

TEST_F(BattleFeedbackTest, TheScoreCountsUpAndPopsAndASecondAwardCountsOnFromWhatIsShown) {
    start_battle("[ui]\nscore_pop_scale = 1.3\n");
    tree_->set_paused(true);  // both run during the world pause
    engine::Label& label = *battle().score_label;
    battle().stats.add_score(10);
    // About the left-aligned text's own anchor: its left edge stays put (popping about the 360 px
    // label's centre slid the text 32 px left and off the screen).
    EXPECT_EQ(label.pivot_offset(), engine::Vec2(0.0, label.size().y * 0.5));
    double peak = 1.0;
    // Three frames are 0.05 s of a 0.24 s count, so the number must have left 0 and not yet
    // reached 10.
    step(3);
    const int shown = feedback().displayed_base_enemy_score;
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 10);
    EXPECT_EQ(label.text(), "SCORE " + std::to_string(shown));
    // The scale is read before each step, so the state left by the three steps above is sampled
    // too. Fifteen frames after the award, 0.25 s, both the count and the shorter pop are over.
    for (int i = 0; i < 12; ++i, step()) peak = std::max(peak, label.scale().x);
    EXPECT_EQ(feedback().displayed_base_enemy_score, 10) << "done after 0.24 s";
    EXPECT_NEAR(peak, 1.3, 0.05);
    EXPECT_NEAR(label.scale().x, 1.0, 1e-12) << "back after 0.18 s";

    battle().stats.add_score(20);
    // Four frames into the count from 10 to 30 the next award raises the goal to 50. The count
    // must go on from the number on screen; starting again from 10 would show a step back.
    step(4);
    const int midway = feedback().displayed_base_enemy_score;
    battle().stats.add_score(20);
    step();
    EXPECT_GE(feedback().displayed_base_enemy_score, midway) << "no restart from the old value";
    EXPECT_LT(feedback().displayed_base_enemy_score, 50);
    EXPECT_GT(label.scale().x, 1.0) << "it pops again";
    // With the step above this makes 16 frames since the last award, 0.267 s, so the count has
    // reached 50.
    step(15);
    EXPECT_EQ(label.text(), "SCORE 50");

    // Shots fired while it counts (held fire: one every few frames) let it count on.
    battle().stats.add_score(10);
    step(2);
    std::vector<int> shown_while_firing;
    // A shot changes the stats too, but not the score. If that change made the label jump to the
    // real total, the first reading, three frames into the count, would already be 60.
    for (int i = 0; i < 12; ++i) {
        battle().stats.register_shot_fired();
        step();
        shown_while_firing.push_back(feedback().displayed_base_enemy_score);
    }
    EXPECT_GT(shown_while_firing.front(), 50);
    EXPECT_LT(shown_while_firing.front(), 60) << "not cut short by the shot";
    // Sorted readings mean the number never stepped back while the shots came in.
    EXPECT_TRUE(std::is_sorted(shown_while_firing.begin(), shown_while_firing.end()));
    EXPECT_EQ(label.text(), "SCORE 60");
}

// [SECTION] timer

TEST(TimerText, TheTimeLeftRoundsUpToAWholeSecond) {
    // The cases cover both sides of the rounding: 10.2 s gives 11, while 10.0 s stays 10. Time
    // below zero reads as zero, and minutes grow past two digits (6000 s is 100:00) instead of
    // turning into hours.
    const std::pair<double, const char*> cases[] = {
        {180.0, "03:00"}, {10.2, "00:11"}, {10.0, "00:10"}, {1.0, "00:01"},
        {0.001, "00:01"}, {0.0, "00:00"}, {-3.0, "00:00"}, {60.5, "01:01"}, {6000.0, "100:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(skyrend::BattleFeedback::format_timer(seconds), text) << seconds;
}

TEST_F(BattleFeedbackTest, TheLastTenSecondsEnlargePulseAndTickOncePerSecond) {
    start_battle("", 10.2);
    engine::Label& timer = *battle().timer_label;
    // One frame takes 10.2 s to about 10.18 s, which still rounds up to 11, one above the tension
    // range.
    step();
    EXPECT_EQ(timer.text(), "00:11");
    EXPECT_DOUBLE_EQ(timer.scale().x, 1.0);
    EXPECT_EQ(players_named("TimerTick"), 0u);
    // Twelve frames in all are 0.2 s, so exactly 10 s are left and the first tick falls in this
    // frame.
    step(11);  // 10.0 s left
    EXPECT_EQ(timer.text(), "00:10");
    // The pulse jumps to 1.72 and sinks to the resting 1.5 within 0.16 s. The lower bound of 1.65
    // therefore passes only if the pulse began in this very frame or just before.
    EXPECT_GT(timer.scale().x, 1.65) << "just past the jump to 1.72";
    EXPECT_LT(timer.scale().x, 1.72 + 1e-9);
    EXPECT_LT(timer.modulate().g, 0.8) << "orange";
    EXPECT_EQ(players_named("TimerTick"), 1u);
    EXPECT_EQ(timer.pivot_offset(), timer.size() * 0.5);
    step(10);  // the 0.16 s pulse is over
    EXPECT_NEAR(timer.scale().x, 1.5, 1e-12);
    expect_color(timer.modulate(), engine::Color::white());

    // Both counts start at 1 for the tick at 10, already seen above. The seconds 9 to 1 add nine
    // more, and zero has neither tick nor pulse.
    int ticks = 1, pulses_seen = 1;
    std::size_t ticking_before = players_named("TimerTick");
    std::string text = timer.text();
    while (battle().location_time_remaining > 0.0) {
        step();
        const std::size_t ticking = players_named("TimerTick");
        // A rise in the number of live players is a new tick. This works because a tick's player
        // is gone after about 0.1 s, long before the next second, so the count falls back to 0 in
        // between.
        ticks += ticking > ticking_before;
        ticking_before = ticking;
        // The change to 00:00 also alters the text, but it is left out here since no time remains
        // by then.
        if (timer.text() != text && battle().location_time_remaining > 0.0) {
            ++pulses_seen;
            EXPECT_GT(timer.scale().x, 1.65) << timer.text();
            EXPECT_EQ(ticking, 1u) << "a tick with each new second";
        }
        text = timer.text();
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(pulses_seen, 10);
    EXPECT_EQ(timer.text(), "00:00");
    // At zero the label drops the enlarged size as well as the tint, and the remembered second
    // returns to -1, its value for no tension.
    EXPECT_DOUBLE_EQ(timer.scale().x, 1.0);
    expect_color(timer.modulate(), engine::Color::white());
    EXPECT_EQ(feedback().last_timer_tension_second, -1);
}

TEST_F(BattleFeedbackTest, TwentySecondsOfFramesIntoAThirtySecondBattleReadTenLeft) {
    start_battle("", 30.0);
    // 1199 frames leave 10.017 s, which rounds up to 11.
    step(1199);
    EXPECT_EQ(battle().timer_label->text(), "00:11");
    EXPECT_EQ(players_named("TimerTick"), 0u);
    step();  // 1200 frames of 1/60 s do not add up to 20 exactly; the second turns anyway
    EXPECT_EQ(battle().timer_label->text(), "00:10");
    EXPECT_EQ(players_named("TimerTick"), 1u);
}

TEST_F(BattleFeedbackTest, ThePulseJumpsToTheTickScaleAndTintAndNothingPulsesInAPause) {
    start_battle("[ui]\ntimer_tension_seconds = 5\ntimer_tension_tick_scale = 2.0\n");
    engine::Label& timer = *battle().timer_label;
    battle().location_time_remaining = 5.5;
    // Called directly, with no frame stepped, so that the remaining time can be set by hand. The
    // label's text therefore still shows the full minute.
    feedback()._update_timer_tension();
    EXPECT_EQ(timer.text(), "01:00") << "the label's text is not the tension's business";
    EXPECT_DOUBLE_EQ(timer.scale().x, 1.0) << "6 s is above the 5 configured";
    battle().location_time_remaining = 4.5;
    // 4.5 s rounds up to second 5, which equals the configured limit and so already counts as
    // tense. No time has passed since the jump, hence exactly 2.0.
    feedback()._update_timer_tension();
    EXPECT_DOUBLE_EQ(timer.scale().x, 2.0);
    expect_color(timer.modulate(), rgb(0xffaf4d));
    EXPECT_EQ(feedback().last_timer_tension_second, 5);
    // The second last ticked is remembered, so a further call within it starts no new player.
    feedback()._update_timer_tension();
    EXPECT_EQ(players_named("TimerTick"), 1u) << "the same second ticks once";

    battle().paused_by_menu = true;
    // 3.5 s would be second 4 and a new tick; with the pause menu open the remembered second has
    // to stay at 5.
    battle().location_time_remaining = 3.5;
    feedback()._update_timer_tension();
    EXPECT_EQ(feedback().last_timer_tension_second, 5);
}

// [SECTION] generated tones

TEST_F(BattleFeedbackTest, TheBeepFollowsItsRecipeAndGoesAfterASixthOfASecondEvenInAPause) {
    start_battle();
    tree_->set_paused(true);
    for (const double f : {420.0, 523.25, 1180.0}) {
        SCOPED_TRACE(f);
        // The three beeps are made with no frame between them, so they are equally old and vanish
        // in the same step further down.
        engine::GeneratedSoundPlayer& player = feedback()._play_countdown_beep(f);
        EXPECT_EQ(player.name(), "CountdownBeep");
        EXPECT_EQ(player.bus(), "SFX");
        EXPECT_DOUBLE_EQ(player.volume_db(), -5.0);
        EXPECT_EQ(player.generator()->capacity_frames(), 5292u) << "0.12 s";
        const auto frames = pull(player);
        // The tone is shorter than its buffer: 0.11 s at 44100 Hz is 4851 frames, while 0.12 s of
        // capacity is 5292.
        ASSERT_EQ(frames.size(), 4851u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // A sine with a peak of 0.34 that fades in a straight line to zero at the tone's end.
            // Halfway through, the envelope is 0.17. Both channels carry the same sample.
            const double expected = std::sin(TWO_PI * f * i / 44100.0) * 0.34 * (1.0 - i / 4851.0);
            ASSERT_NEAR(frames[i].first, expected, 1e-6) << i;
            ASSERT_EQ(frames[i].first, frames[i].second) << i;
        }
    }
    EXPECT_EQ(players_named("CountdownBeep"), 3u);
    step(9);  // 0.15 s
    EXPECT_EQ(players_named("CountdownBeep"), 3u);
    step();
    EXPECT_EQ(players_named("CountdownBeep"), 0u);
}

TEST_F(BattleFeedbackTest, TheTickFollowsItsRecipeAndALongTickIsCutAtItsBuffer) {
    start_battle();
    {
        // The reference is good only while the player lives. It is gone after the seven steps
        // below, so the samples are pulled first and the block ends the reference's scope.
        engine::GeneratedSoundPlayer& tick = feedback()._play_timer_tick();
        EXPECT_DOUBLE_EQ(tick.volume_db(), -13.0);
        EXPECT_EQ(tick.bus(), "SFX");
        const auto frames = pull(tick);
        // 0.055 s at 44100 Hz is 2425.5 frames, cut down to whole ones.
        ASSERT_EQ(frames.size(), 2425u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The tick's fade is squared, so it dies away faster than the beep: halfway through a
            // quarter of the peak is left, not half.
            const double fade = 1.0 - i / 2425.0;
            ASSERT_NEAR(frames[i].first, std::sin(TWO_PI * 920.0 * i / 44100.0) * 0.24 * fade * fade, 1e-6) << i;
            ASSERT_EQ(frames[i].first, frames[i].second) << i;
        }
        step(6);  // 0.1 s < 0.055 + 0.05
        EXPECT_EQ(players_named("TimerTick"), 1u);
        step();
        EXPECT_EQ(players_named("TimerTick"), 0u);
    }
    // The file is replaced during the battle, and the next tick must already follow the new
    // values.
    write_game_ini("[ui]\ntimer_tick_frequency = 1000.0\ntimer_tick_seconds = 0.2\ntimer_tick_volume_db = -7.5\n");
    engine::GeneratedSoundPlayer& tick = feedback()._play_timer_tick();
    EXPECT_DOUBLE_EQ(tick.volume_db(), -7.5);
    const auto frames = pull(tick);
    ASSERT_EQ(frames.size(), 3528u) << "0.08 s of the 0.2 s tone";
    const std::size_t i = 3000;
    // The fade is measured over the full 0.2 s tone, 8820 frames, not over the 3528 that fit. At
    // frame 3000 it is 0.66; measured over the cut length it would be 0.15, and the sample would
    // be far quieter.
    const double fade = 1.0 - i / 8820.0;
    EXPECT_NEAR(frames[i].first, std::sin(TWO_PI * 1000.0 * i / 44100.0) * 0.24 * fade * fade, 1e-6);
    // The player's life also follows the configured length: 0.2 s plus 0.05 s, though the buffer
    // holds only 0.08 s of sound.
    step(14);  // 0.233 s
    EXPECT_EQ(players_named("TimerTick"), 1u);
    step(2);  // 0.267 s > 0.25 s
    EXPECT_EQ(players_named("TimerTick"), 0u);
}

// [SECTION] damage vignette

TEST_F(BattleFeedbackTest, TwoDefaultFlashesGiveOnePeakThatIsGoneAQuarterSecondLater) {
    start_battle();
    feedback().flash_damage_vignette();
    // A second flash of the same strength must not add up to 1.4; the stronger of the old and new
    // values stands.
    feedback().flash_damage_vignette();
    EXPECT_DOUBLE_EQ(feedback().vignette_flash, 0.7);
    feedback().flash_damage_vignette(0.2);
    EXPECT_DOUBLE_EQ(feedback().vignette_flash, 0.7) << "a weaker flash does not lower it";
    step();
    const engine::Picture& vignette = *feedback().damage_vignette;
    // The flash loses 1/0.35 per second, so one frame takes off about 0.048 and leaves 0.652. From
    // 0.7 it reaches zero after 0.7 × 0.35 = 0.245 s.
    EXPECT_NEAR(feedback().vignette_strength, 0.7 - DT / 0.35, 1e-12);
    EXPECT_DOUBLE_EQ(vignette.self_modulate().a, feedback().vignette_strength);
    EXPECT_TRUE(vignette.visible());
    // Fourteen frames in all leave about 0.033 of the flash; the fifteenth takes it to zero and
    // not below.
    step(13);  // 0.233 s
    EXPECT_GT(feedback().vignette_flash, 0.0);
    step();  // 0.25 s > 0.245 s
    EXPECT_DOUBLE_EQ(feedback().vignette_flash, 0.0);
    EXPECT_DOUBLE_EQ(vignette.self_modulate().a, 0.0);

    // A full flash would need 0.35 s to fade, so a zero after the single step below can only come
    // from the switch in the file.
    feedback().flash_damage_vignette(1.0);
    write_game_ini("[vignette]\nenabled = false\n");  // as a live re-read leaves it
    step();
    EXPECT_DOUBLE_EQ(feedback().vignette_strength, 0.0) << "cleared at once";
    EXPECT_FALSE(vignette.visible());
}

TEST_F(BattleFeedbackTest, TheLowHealthGlowPulsesBetweenItsBoundsAndOnlyStrictlyInsideTheThreshold) {
    start_battle();
    auto& turret = battle().create_child<HealthyTurret>();
    battle().turret = &turret;
    turret.ratio = 0.15;
    double low = 1.0, high = 0.0;
    tree_->set_paused(true);  // it pulses during the pause too
    // Three seconds of frames, enough for samples to come within 1e-4 of both ends of the pulse.
    // The two checks after those make sure that it does not overshoot either end.
    for (int i = 0; i < 180; ++i) {
        step();
        low = std::min(low, feedback().vignette_strength);
        high = std::max(high, feedback().vignette_strength);
    }
    EXPECT_NEAR(low, 0.09, 1e-4);
    EXPECT_NEAR(high, 0.15, 1e-4);
    EXPECT_GE(low, 0.09 - 1e-12);
    EXPECT_LE(high, 0.15 + 1e-12);
    // A turret with no health left glows as little as a nearly whole one, and at 0.3 there is no
    // glow yet either.
    for (const double ratio : {0.0, 0.3, 0.9}) {
        turret.ratio = ratio;
        step();
        EXPECT_DOUBLE_EQ(feedback().vignette_strength, 0.0) << ratio;
    }
}

TEST_F(BattleFeedbackTest, TheVignetteIsAFullScreenPictureOfItsColourAndRadiiBehindTheHud) {
    start_battle("[vignette]\ncolor = \"#2040ff\"\ninner = 0.2\nouter = 0.8\n");
    const engine::Picture& vignette = *feedback().damage_vignette;
    EXPECT_EQ(vignette.name(), "DamageVignette");
    // Children are drawn in order, so the first one lies beneath the rest of the HUD. It covers
    // the whole screen, which is why it must also ignore the pointer: otherwise it could take
    // clicks meant for what lies under it.
    EXPECT_EQ(battle().hud->child(0), &vignette) << "behind every other HUD item";
    EXPECT_EQ(vignette.pointer_filter(), engine::PointerFilter::ignore);
    EXPECT_EQ(vignette.rect(), (engine::Rect2{{0, 0}, {1280, 720}}));
    const engine::PixelImage image = vignette.texture()->pixels();
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    // Alpha of a pixel centre at (u, v) in screen fractions: smoothstep of d between 0.2 and 0.8.
    const auto expected_alpha = [](int x, int y) {
        // The distance is scaled so that it is 1 in the corners and about 0.71 at the middle of an
        // edge. For (900, 360) it is 0.288, so t is 0.146 and the alpha about 14.8; in the corners
        // t is cut off at 1, which gives 255.
        const double du = (x + 0.5) / 1280.0 - 0.5, dv = (y + 0.5) / 720.0 - 0.5;
        const double t = std::clamp((std::sqrt(2.0 * (du * du + dv * dv)) - 0.2) / 0.6, 0.0, 1.0);
        return 255.0 * t * t * (3.0 - 2.0 * t);
    };
    const std::pair<int, int> points[] = {{640, 360}, {0, 0}, {1279, 719}, {1000, 150}, {200, 600}, {900, 360}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const engine::Rgba8 p = image.pixel(x, y);
        // Alpha is stored as a whole byte, so rounding may move it by up to half a unit. The
        // colour is the same at all the points, even where the picture is fully transparent.
        EXPECT_NEAR(p.a, expected_alpha(x, y), 0.51);
        EXPECT_EQ(p.r, 0x20);
        EXPECT_EQ(p.g, 0x40);
        EXPECT_EQ(p.b, 0xff);
    }
}

TEST_F(BattleFeedbackTest, AFlashReddensTheScreenCornersAndLeavesTheCentre) {
    start_battle();
    auto renderer = engine::Renderer::create_offscreen();
    ASSERT_NE(renderer, nullptr);
    feedback().flash_damage_vignette(1.0);
    step();
    renderer->clear(engine::Color::black());
    engine::draw_tree(*tree_, *renderer);
    const std::optional<engine::PixelImage> frame = renderer->read_pixels();
    ASSERT_TRUE(frame);
    // Read after the step, so it includes one frame of fading: about 0.952. Over black the blend
    // leaves the colour times this strength, for red 224 × 0.952, or about 213.
    const double s = feedback().vignette_strength;
    const engine::Rgba8 corner = frame->pixel(0, 719);
    EXPECT_NEAR(corner.r, 0xe0 * s, 3.0);
    EXPECT_NEAR(corner.g, 0x2a * s, 3.0);
    EXPECT_NEAR(corner.b, 0x2a * s, 3.0);
    const engine::Rgba8 centre = frame->pixel(640, 360);
    EXPECT_EQ(centre.r, 0);
    EXPECT_EQ(centre.g, 0);
}

// [SECTION] camera shake

TEST_F(BattleFeedbackTest, AShakeMovesTheBattlefieldWithFadingDrawsAndNotTheHud) {
    start_battle();
    tree_->set_paused(true);  // it plays over banners
    // A rest position away from the origin shows that the shake is added to it and does not
    // replace it.
    battle().set_position({100, 50});
    const engine::Rect2 hud_rect = battle().score_label->global_rect();
    // A copy, so drawing from it foretells the shake's numbers without using up the battle's own.
    // It has to be taken before the shake starts.
    engine::Rng draws = battle().rng;
    feedback().play_camera_shake(0.2, 10.0);
    // The order matters: x before y, and the first step's pair before the second's. Initialisers
    // in one declaration run from left to right.
    const double x0 = draws.randf_range(-10, 10), y0 = draws.randf_range(-10, 10);
    const double x1 = draws.randf_range(-10, 10), y1 = draws.randf_range(-10, 10);
    step(2);  // one 1/30 s step
    EXPECT_NEAR(battle().position().x, 100 + x0, 1e-6);
    EXPECT_NEAR(battle().position().y, 50 + y0, 1e-6);
    step(2);
    // 0.2 s make six steps, each weaker by a sixth of the full strength, so the second one moves
    // by five sixths of its draw.
    EXPECT_NEAR(battle().position().x, 100 + x1 * 5.0 / 6.0, 1e-6);
    EXPECT_NEAR(battle().position().y, 50 + y1 * 5.0 / 6.0, 1e-6);
    EXPECT_EQ(battle().score_label->global_rect(), hud_rect);
    // Fourteen frames in all. The shake lasts 0.24 s, a little beyond its nominal 0.2 s, so it is
    // still running here and ends with the fifteenth frame, exactly at rest.
    step(10);  // 0.233 s of 0.24
    EXPECT_TRUE(feedback().is_shaking());
    step();
    EXPECT_FALSE(feedback().is_shaking());
    EXPECT_EQ(battle().position(), (engine::Vec2{100, 50}));
}

TEST_F(BattleFeedbackTest, ASecondShakeDuringTheFirstEndsAtTheFirstOnesRestPosition) {
    start_battle();
    battle().set_position({30, -12});
    feedback().play_camera_shake(0.3, 20.0);
    step(5);
    ASSERT_NE(battle().position(), (engine::Vec2{30, -12}));
    // The battlefield is displaced when this starts. Were its current place taken as the rest
    // position, each overlapping shake would leave the battle a little further off.
    feedback().play_camera_shake(0.2, 10.0);
    EXPECT_EQ(feedback().shake_rest_position(), (engine::Vec2{30, -12}));
    step(15);
    EXPECT_FALSE(feedback().is_shaking());
    EXPECT_EQ(battle().position(), (engine::Vec2{30, -12}));

    battle().set_position({5, 5});  // a shake after the last one has ended rests where it starts
    feedback().play_camera_shake(0.05, 4.0);
    step(10);
    EXPECT_EQ(battle().position(), (engine::Vec2{5, 5}));
}

TEST_F(BattleFeedbackTest, AShakeTakesOneStepPerThirtiethOfASecondAndTwoDrawsAStep) {
    start_battle();
    // The steps are the duration times 30, rounded up, and at least one: 0.22 s gives 6.6 and so
    // 7, while 0.01 s and even 0 still give 1.
    const std::pair<double, int> cases[] = {{0.2, 6}, {0.22, 7}, {0.09, 3}, {0.01, 1}, {0.0, 1}};
    for (const auto& [duration, steps] : cases) {
        SCOPED_TRACE(duration);
        engine::Rng expected = battle().rng;
        feedback().play_camera_shake(duration, 5.0);
        for (int i = 0; i < 2 * steps; ++i) expected.randf();
        // Equal next numbers mean that both generators have advanced equally far. No frame has run
        // since the shake began, so this also shows that all its draws are made at the start.
        EXPECT_EQ(expected.next_u64(), battle().rng.next_u64());
        // Half a second lets the shake finish before the next case starts its own.
        step(30);
    }
}

// [SECTION] haptics

TEST_F(BattleFeedbackTest, VibrationFollowsTheKindsKeysAndNeverComesAtZeroMilliseconds) {
    start_battle();
    struct Case {
        const char* ini;
        const char* kind;
        // What a single request should cause; an empty list means no vibration at all.
        std::vector<std::pair<int, double>> wanted;
    };
    // Without an amplitude key the request carries -1.0. Zero or negative milliseconds, a disabled
    // section and a kind without keys all lead to no request.
    const Case cases[] = {
        {"fire_ms = 40\nfire_amplitude = 0.5\n", "fire", {{40, 0.5}}},
        {"turret_damage_ms = 120\n", "turret_damage", {{120, -1.0}}},
        {"fire_ms = 0\nfire_amplitude = 0.5\n", "fire", {}},
        {"fire_ms = -20\n", "fire", {}},
        {"enabled = false\nfire_ms = 40\n", "fire", {}},
        {"", "aircraft", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        write_game_ini(std::string("[haptics]\n") + c.ini);
        // Cleared for each case, so the count after the loop covers the last case alone, the one
        // whose kind has no keys.
        log.clear();
        vibrations.clear();
        battle().request_haptic(c.kind);
        battle().request_haptic(c.kind);
        // Two requests in a row must both come through, so the expected list is the case's list
        // twice over.
        std::vector<std::pair<int, double>> twice = c.wanted;
        twice.insert(twice.end(), c.wanted.begin(), c.wanted.end());
        EXPECT_EQ(vibrations, twice);
    }
    EXPECT_EQ(log.count_containing("Missing game.ini value [haptics] aircraft_ms"), 1u) << "warned once";
}

}  // namespace
