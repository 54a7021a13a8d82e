// Points, shots and streaks in a real battle scene stepped at 1/60 s: the breakdown, clamped
// scores with their floating scores, the kill handlers, streak tiers read from game.ini, the
// popup's three tracks, the announcer voice and the beep that stands in for it.
#include "game/battle/battle_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/generated_sound_player.h"
#include "engine/audio/sound_file.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/effects/floating_score.h"
#include "game/scenes/battle_scene.h"
#include "game/scenes/effect_scenes.h"
#include "game/battle/battle_controller.h"
#include "game/systems/options_manager.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::BattleController;
using skyrend::StreakTier;
// Fixed step that lets the tests turn frames into seconds: 12 frames are 0.2 s and 45 are 0.75 s.
constexpr double DT = 1.0 / 60.0;

/// A short 16-bit mono WAV, enough to load as a sound.
void write_wav(const std::filesystem::path& file) {
    // 441 frames at 44100 Hz last 10 ms and take 882 bytes of sample data.
    constexpr std::uint32_t frames = 441;
    std::ofstream out(file, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 36 bytes of headers plus the samples, here 36 + 882 =
    // 918.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // The format chunk, in its fixed order: 16 bytes long, PCM, one channel, sample rate, bytes
    // per second, bytes per frame, bits per sample. A change of width or channels must also change
    // the byte rate, the frame size and both data sizes.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    // A rising ramp; its last sample, 440 × 37 = 16280, still fits a positive 16-bit value.
    for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(i * 37));
}

// Takes 0xRRGGBB. The red part is shifted but not masked, so nothing may be set above 24 bits.
// 0xffe56a gives 255, 229, 106.
engine::Color rgb(unsigned hex) {
    return engine::Color::from_bytes(static_cast<int>(hex >> 16), static_cast<int>((hex >> 8) & 0xff),
                                     static_cast<int>(hex & 0xff));
}

// Compares within a small tolerance because the channels are fractions; alpha is left out of the
// comparison.
void expect_color(engine::Color actual, engine::Color expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6);
    EXPECT_NEAR(actual.g, expected.g, 1e-6);
    EXPECT_NEAR(actual.b, expected.b, 1e-6);
}

// Each test writes its settings and sounds first, then calls start_battle, and from there drives
// the stats directly through hit() and the register and handler calls. The tree is stepped by
// hand, so nothing moves between two checks unless the test steps it.
class BattleStatsTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        engine::clear_sound_cache();
        std::filesystem::create_directories(pack_.path() / "sfx");
        skyrend::register_effect_scenes();
        skyrend::register_battle_scene();
    }
    void TearDown() override {
        // The tree goes first, while the audio server and the store that its nodes may use still
        // exist.
        tree_.reset();
        engine::clear_sound_cache();
        StoreTest::TearDown();
    }

    /// A battle of 60 s with `extra_ini` and sounds from pack://sfx, past its countdown.
    void start_battle(const std::string& extra_ini = "") {
        // `extra_ini` lands after the [audio] section, so it has to open with a section header of
        // its own, or its keys would be read as audio settings.
        write_game_ini("[gameplay]\nlocation_duration_seconds = 60.0\n[audio]\nsfx_directory = \"pack://sfx/\"\n" +
                       extra_ini);
        // Gui and options manager are installed before the scene loads. The options manager is
        // also the parent under which the announcer's players are looked up.
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        skyrend::install_options_manager(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
        while (battle().countdown_active) step();
    }
    // Dereferences the current scene unchecked, so it may be used only after start_battle.
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }
    skyrend::BattleStats& stats() { return battle().stats; }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree_->step(DT);
    }
    // A shot is registered as fired before it hits, which keeps shots_hit from exceeding
    // shots_fired.
    void hit() {
        stats().register_shot_fired();
        stats().register_shot_hit();
    }

    // Looks at direct children only and skips nodes queued for deletion, so a sound that has ended
    // but is not yet removed does not count as playing.
    template <class T>
    std::vector<T*> children_named(const engine::Node& parent, const std::string& name) {
        std::vector<T*> found;
        for (const auto& child : parent.children())
            if (child->name() == name && !child->is_queued_for_deletion())
                if (auto* t = dynamic_cast<T*>(child.get())) found.push_back(t);
        return found;
    }
    // The streak's beep carries the same node name as the countdown's, which is why start_battle
    // first steps past the countdown.
    std::vector<engine::GeneratedSoundPlayer*> beeps() {
        return children_named<engine::GeneratedSoundPlayer>(battle(), "CountdownBeep");
    }
    // Announcer players hang under the options manager, not under the battle, so searching the
    // battle's children would find none.
    std::vector<engine::SoundPlayer*> announcer_players() {
        return children_named<engine::SoundPlayer>(*skyrend::OptionsManager::instance(), "AnnouncerPlayer");
    }
    // Matched by type, in child order; the tests take back() as the newest one.
    std::vector<skyrend::FloatingScore*> floating_scores() {
        std::vector<skyrend::FloatingScore*> found;
        for (const auto& child : battle().children())
            if (auto* f = dynamic_cast<skyrend::FloatingScore*>(child.get())) found.push_back(f);
        return found;
    }
    /// The second sample of a beep: sin(2π f / 44100) × 0.34 × (1 − 1/4851) tells its frequency.
    static double beep_frequency(engine::GeneratedSoundPlayer& player) {
        // Two stereo frames, interleaved: index 0 and 1 are the first frame, index 2 is the left
        // channel of the second.
        float frames[4] = {};
        EXPECT_EQ(player.generator()->open_cursor()->read(frames, 2), 2u);
        // Inverts the formula above: at 610 Hz the sample is about 0.0295, and the arcsine leads
        // back to 610. This works below 11025 Hz, where the phase step is still under a quarter
        // turn.
        return std::asin(frames[2] / (0.34 * (1.0 - 1.0 / 4851.0))) * 44100.0 / (2.0 * engine::PI);
    }
    // The label pointer is null until the first popup is shown; a test that expects no popup must
    // check the pointer itself.
    const engine::Label& popup() { return *stats().streak_popup_label; }

    // Runs without a sound device. Declared before the tree, so it is also destroyed after it.
    engine::AudioServer audio_{{.use_device = false}};
    std::unique_ptr<engine::SceneTree> tree_;
};

// [SECTION] points, breakdown and floating scores

TEST_F(BattleStatsTest, KillsFillTheBreakdownInFirstScoringOrderWithTheLatestAward) {
    start_battle();
    const engine::Vec2 at{300, 200};
    stats().add_enemy_score("bomber", 20, &at);
    stats().add_enemy_score("helicopter", 10, &at);
    stats().add_enemy_score("bomber", 25, &at);
    stats().add_enemy_score("drone", 0, &at);
    // The second bomber adds no second entry: the order is that of first scoring.
    EXPECT_EQ(stats().score_order, (std::vector<std::string>{"bomber", "helicopter"}));
    EXPECT_EQ(stats().score_breakdown.at("bomber").count, 2);
    // `points` holds the latest award, 25, not a sum, while the base below adds up what was really
    // paid: 20 + 10 + 25 = 55.
    EXPECT_EQ(stats().score_breakdown.at("bomber").points, 25);
    EXPECT_EQ(stats().score_breakdown.count("drone"), 0u) << "an award of 0 is not recorded";
    EXPECT_EQ(stats().base_enemy_score, 55);
    ASSERT_EQ(floating_scores().size(), 4u) << "a zero award with a position still floats";
    // A fatal check, since the next line dereferences the label.
    ASSERT_NE(floating_scores().back()->label(), nullptr);
    EXPECT_EQ(floating_scores().back()->label()->text(), "+0");
}

TEST_F(BattleStatsTest, ANegativeAwardClampsTheBaseButItsFloatingScoreShowsTheAmount) {
    start_battle();
    stats().add_score(3);
    const engine::Vec2 at{400, 260};
    // 3 − 5 would be −2, so the base stops at 0. The floating score still reads -5, the amount
    // asked for and not the 3 points really lost.
    stats().add_score(-5, &at);
    EXPECT_EQ(stats().base_enemy_score, 0);
    EXPECT_EQ(stats().location_score, 0);
    const auto scores = floating_scores();
    ASSERT_EQ(scores.size(), 1u) << "no position, no floating score";
    EXPECT_EQ(scores[0]->label()->text(), "-5");
    EXPECT_EQ(scores[0]->position(), at);
    EXPECT_EQ(scores[0]->process_mode(), engine::ProcessMode::pausable)
        << "it is frozen by the world pause though the controller is not";
    EXPECT_EQ(scores[0]->parent(), &battle()) << "a child of the controller, so it shakes with the battlefield";
}

TEST_F(BattleStatsTest, KillHandlersCountAndPayWithTheHelicopterPointsAsTheDefault) {
    // bomber_destroyed is left out on purpose, to reach the fallback to helicopter_destroyed and
    // its warning.
    start_battle(
        "[scoring]\nhelicopter_destroyed = 12\n"
        "[floating_score]\naircraft_offset_x = 8.0\naircraft_offset_y = -20.0\n"
        "paratrooper_offset_x = 3.0\nparatrooper_offset_y = -4.0\n");
    // Flying left, the aircraft at (500, 100) has its x offset of 8 subtracted: 500 − 8 = 492, and
    // 100 − 20 = 80.
    stats()._on_aircraft_destroyed({500, 100}, {-1, 0}, "bomber");
    EXPECT_EQ(stats().aircraft_destroyed, 1);
    EXPECT_EQ(stats().score_breakdown.at("bomber").points, 12) << "no bomber_destroyed: helicopter_destroyed";
    EXPECT_EQ(floating_scores().back()->position(), (engine::Vec2{492, 80})) << "x offset mirrored for leftward flight";

    // A paratrooper has no flight direction to mirror by: 100 + 3 = 103 and 500 − 4 = 496.
    stats()._on_paratrooper_destroyed({100, 500});
    EXPECT_EQ(stats().paratroopers_destroyed, 1);
    EXPECT_EQ(floating_scores().back()->position(), (engine::Vec2{103, 496}));
    EXPECT_EQ(log.count_containing("Missing game.ini value [scoring] bomber_destroyed"), 1u);
}

TEST_F(BattleStatsTest, LandingsCountBySideAndRefreshTheirLabels) {
    start_battle();
    stats()._on_paratrooper_landed("left");
    stats()._on_paratrooper_landed("right");
    // A side other than "left" is counted on the right, so "middle" makes the second right
    // landing.
    stats()._on_paratrooper_landed("middle");
    EXPECT_EQ(battle().landed_left_label->text(), "LEFT LANDED: 1");
    EXPECT_EQ(battle().landed_right_label->text(), "RIGHT LANDED: 2");
}

TEST_F(BattleStatsTest, NothingChangesOnceTheBattleIsOver) {
    start_battle();
    // One real hit first, so the checks below compare against counts that are not all zero.
    hit();
    // A copy; a reference would follow the map and the later comparison could not fail.
    const auto spawn_counts = stats().enemy_spawn_counts;
    // Sets the flag alone, without the defeat sequence, so the checks show that the flag itself
    // stops the counting.
    battle().game_over = true;
    const engine::Vec2 at{1, 1};
    stats().add_score(10, &at);
    stats().add_enemy_score("helicopter", 10, &at);
    stats().register_enemy_spawn("paratrooper");
    stats().register_shot_fired();
    stats().register_shot_hit();
    stats().register_shot_missed();
    stats()._on_paratrooper_landed("left");
    EXPECT_EQ(stats().base_enemy_score, 0);
    EXPECT_EQ(stats().shots_fired, 1);
    EXPECT_EQ(stats().shots_hit, 1);
    // The miss above would have reset the streak to 0 had it been counted.
    EXPECT_EQ(stats().hit_streak, 1);
    EXPECT_EQ(stats().landed_left, 0);
    EXPECT_EQ(stats().enemy_spawn_counts, spawn_counts);
    EXPECT_TRUE(floating_scores().empty());
}

// [SECTION] streak tiers

TEST(StreakTiers, EntriesAreReadFieldByFieldAndBadOnesDropped) {
    struct Case {
        const char* text;
        std::vector<StreakTier> tiers;
    };
    // Commas part the entries and bars part the fields, which are trimmed. A missing voice stays
    // empty and a missing pitch is 720. An entry is dropped when its threshold is not a positive
    // number or it has no name, as with "9". In "|LONE" the empty field vanishes, which leaves
    // LONE where the threshold belongs.
    const Case cases[] = {
        {"3|NICE!|nice.wav|600", {{3, "NICE!", "nice.wav", 600.0}}},
        {" 7 | WOW! ", {{7, "WOW!", "", 720.0}}},
        {"0|ZERO|z.wav|1,-2|NEG,abc|TEXT,4|FOUR", {{4, "FOUR", "", 720.0}}},
        {"5||great.wav|700", {{5, "great.wav", "700", 720.0}}},  // the empty field lets the rest move up
        {",,9,|LONE,2|TWO||880", {{2, "TWO", "880", 720.0}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<StreakTier> tiers = skyrend::parse_streak_tiers(c.text);
        // Fatal, because the loop indexes both lists by the same counter.
        ASSERT_EQ(tiers.size(), c.tiers.size());
        for (std::size_t i = 0; i < tiers.size(); ++i) {
            EXPECT_EQ(tiers[i].threshold, c.tiers[i].threshold);
            EXPECT_EQ(tiers[i].name, c.tiers[i].name);
            EXPECT_EQ(tiers[i].voice_file, c.tiers[i].voice_file);
            EXPECT_DOUBLE_EQ(tiers[i].ding_hz, c.tiers[i].ding_hz);
        }
    }
    EXPECT_EQ(skyrend::parse_streak_tiers(skyrend::DEFAULT_STREAK_TIERS).size(), 4u);
}

TEST_F(BattleStatsTest, ThreeHitsShowX1X2NiceAndPlayTheNiceAnnouncer) {
    // Written before the battle starts, under the file name that the default tiers give for the
    // third hit.
    write_wav(pack_.path() / "sfx" / "announcer_nice.wav");
    start_battle("[streak]\nvoice_volume_db = -4.5\n");
    hit();
    EXPECT_EQ(popup().text(), "x1");
    EXPECT_EQ(popup().style().size, 28);
    expect_color(*popup().style().color, rgb(0xffe56a));
    hit();
    EXPECT_EQ(popup().text(), "x2");
    // x2 lies below the first default tier, so only the count shows and no voice plays.
    EXPECT_TRUE(announcer_players().empty());
    hit();
    EXPECT_EQ(popup().text(), "NICE!");
    EXPECT_EQ(popup().style().size, 52);
    expect_color(*popup().style().color, rgb(0xffae4d));
    EXPECT_EQ(popup().style().outline_size, 6);
    expect_color(popup().style().outline_color, rgb(0x141620));

    const auto players = announcer_players();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->stream(), engine::load_sound("pack://sfx/announcer_nice.wav"));
    EXPECT_DOUBLE_EQ(players[0]->volume_db(), -4.5);
    EXPECT_EQ(players[0]->bus(), "Voice") << "on the announcer's bus, over the ducked bed";
    EXPECT_TRUE(beeps().empty()) << "a voice that plays needs no beep";
    EXPECT_EQ(stats().hit_streak, 3);
    EXPECT_EQ(stats().shots_hit, 3);
}

TEST_F(BattleStatsTest, AMissingAnnouncerBeepsAtTheTiersDing) {
    // No double.wav is written, so loading it fails and the tier's own 610 Hz is used for the
    // beep.
    start_battle("[streak]\ntiers = \"2|DOUBLE!|double.wav|610\"\n");
    hit();
    EXPECT_TRUE(beeps().empty()) << "x1 makes no sound";
    hit();
    EXPECT_EQ(popup().text(), "DOUBLE!");
    const auto b = beeps();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(beep_frequency(*b[0]), 610.0, 0.01);
    EXPECT_TRUE(announcer_players().empty());
    EXPECT_EQ(log.count_containing("Could not load streak announcer: pack://sfx/double.wav"), 1u);
}

TEST_F(BattleStatsTest, ATierWithoutAVoiceFileBeepsAt720AndTiersAreReadAtEachHit) {
    // Two fields only: without a voice file the code goes straight to the default pitch and logs
    // no failure.
    start_battle("[streak]\ntiers = \"1|WOW!\"\n");
    hit();
    EXPECT_EQ(popup().text(), "WOW!");
    ASSERT_EQ(beeps().size(), 1u);
    EXPECT_NEAR(beep_frequency(*beeps()[0]), 720.0, 0.01);
    EXPECT_EQ(log.count_containing("Could not load streak announcer"), 0u) << "no file named, nothing to miss";

    // Replaces the whole file, but the running battle needs only the streak tiers from it now. The
    // next hit is the second in a row, so it matches "2|TWICE!"; the old tiers would have shown
    // x2.
    write(game_ini_path(), "[streak]\ntiers = \"2|TWICE!\"\n");
    skyrend::GameConfig::reset();  // as a live re-read would
    hit();
    EXPECT_EQ(popup().text(), "TWICE!");
}

// [SECTION] the popup

TEST_F(BattleStatsTest, AMissAfterAStreakShowsMissedOnceAndLaterMissesNothing) {
    start_battle("[streak]\nmissed_color = \"#102030\"\n");
    for (int i = 0; i < 4; ++i) hit();
    stats().register_shot_missed();
    EXPECT_EQ(stats().hit_streak, 0);
    EXPECT_EQ(popup().text(), "Missed!");
    EXPECT_EQ(popup().style().size, 34);
    expect_color(*popup().style().color, rgb(0x102030));
    step(60);  // past hold and fade
    EXPECT_DOUBLE_EQ(popup().modulate().a, 0.0) << "it stays, fully transparent";
    stats().register_shot_missed();
    EXPECT_DOUBLE_EQ(popup().modulate().a, 0.0) << "no streak ran, so nothing shows";
    // The same label is used again, so a new popup has to bring its alpha back from 0 to 1.
    hit();
    EXPECT_EQ(popup().text(), "x1");
    EXPECT_DOUBLE_EQ(popup().modulate().a, 1.0);
}

TEST_F(BattleStatsTest, ThePopupScalesRisesAndFadesOnThreeTracksDuringThePause) {
    start_battle("[streak]\npopup_y = 100.0\nrise = 30.0\nhold_seconds = 0.5\nfade_seconds = 0.25\n");
    // Paused before the hit, so the three tracks must run from start to end while the world stands
    // still.
    tree_->set_paused(true);
    hit();
    const engine::Label& label = popup();
    EXPECT_EQ(label.parent(), battle().hud);
    EXPECT_EQ(label.pointer_filter(), engine::PointerFilter::ignore);
    EXPECT_EQ(label.size(), (engine::Vec2{1280, 64}));
    EXPECT_EQ(label.pivot_offset(), (engine::Vec2{640, 32}));
    // The popup must draw above each of its HUD siblings, whatever z index they use; adding a
    // higher one to the HUD breaks this.
    for (const auto& other : battle().hud->children()) {
        if (auto* item = dynamic_cast<engine::Node2D*>(other.get()); item && item != &label) {
            EXPECT_GT(label.z_index(), item->z_index()) << other->name();
        }
    }

    step(12);  // 0.2 s: the scale track is over, the rise goes on, the fade has not begun
    EXPECT_NEAR(label.scale().x, 1.0, 1e-12);
    // The rise is linear over hold plus fade, 0.75 s: after 0.2 s it has covered 30 × 0.2 / 0.75 =
    // 8 px, so y is 92.
    EXPECT_NEAR(label.position().y, 100.0 - 30.0 * 0.2 / 0.75, 1e-6);
    EXPECT_DOUBLE_EQ(label.modulate().a, 1.0);
    // 12 + 27 = 39 frames. The fade starts when the hold ends at 0.5 s, so 0.15 / 0.25 of it is
    // done and alpha is 0.4.
    step(27);  // 0.65 s: 0.15 s into the 0.25 s fade
    EXPECT_NEAR(label.modulate().a, 1.0 - 0.15 / 0.25, 1e-6);
    step(6);  // 0.75 s: all done
    EXPECT_NEAR(label.position().y, 70.0, 1e-9);
    EXPECT_DOUBLE_EQ(label.modulate().a, 0.0);

    hit();  // a new popup starts over from the top
    EXPECT_DOUBLE_EQ(label.position().y, 100.0);
    // One frame in, the scale is between its ends; the bounds leave the exact curve free.
    step();
    EXPECT_GT(label.scale().x, 1.0);
    EXPECT_LT(label.scale().x, 1.3);
}

}  // namespace

// [SECTION] quieter misses and counts that wait for the first tier

TEST_F(BattleStatsTest, CountsFromTheFirstTierHideTheFirstHitsAndShowTheCountAfterIt) {
    start_battle("[streak]\ncounts_from_first_tier = true\ntiers = \"3|NICE!,5|GREAT!\"\n");
    hit();
    // The label is created with the first popup that shows, so the pointer is still null and
    // popup() must not be called yet.
    EXPECT_EQ(stats().streak_popup_label, nullptr) << "no x1";
    hit();
    EXPECT_EQ(stats().streak_popup_label, nullptr) << "no x2";
    hit();
    EXPECT_EQ(popup().text(), "NICE!");
    // The fourth hit lies between the tiers at 3 and 5, so it shows the plain count, now that the
    // first tier has been reached.
    hit();
    EXPECT_EQ(popup().text(), "x4");
    EXPECT_EQ(stats().hit_streak, 4);
}

TEST_F(BattleStatsTest, MissedShowsOnlyWhenAStreakOfTheMinimumEnds) {
    start_battle("[streak]\nmissed_min_streak = 3\n");
    hit();
    hit();
    stats().register_shot_missed();
    EXPECT_EQ(stats().hit_streak, 0) << "the streak ends all the same";
    // The label keeps the text of the last popup, which proves that the miss started no new one.
    EXPECT_EQ(popup().text(), "x2") << "two hits lost make no Missed!";
    // Exactly three hits: the minimum itself is enough for the message.
    for (int i = 0; i < 3; ++i) hit();
    stats().register_shot_missed();
    EXPECT_EQ(popup().text(), "Missed!");
}
