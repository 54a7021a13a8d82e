// The battle's states, driven headless on a fixed frame time: countdown, play, retreat, pause,
// victory and defeat.
#include "game/battle/battle_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/platform/platform.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/projectiles/enemy_bullet.h"
#include "game/scenes/battle_scene.h"
#include "game/scenes/combatant_scenes_player.h"
#include "game/systems/debug_shapes.h"
#include "tests/game/systems/store_fixture.h"

namespace {

using skyrend::BattleController;
using skyrend::CampaignState;
// All waits below are counted in frames of this length, so 60 frames are one second and the
// results do not depend on the machine's speed.
constexpr double DT = 1.0 / 60.0;

// Stands in for an aircraft still in the sky.
// Stands in for a paratrooper on the field: active (falling or running off) until told otherwise.
struct LingeringParatrooper : engine::Node2D, skyrend::ParatrooperControl {
    LingeringParatrooper() : engine::Node2D("Paratrooper") {}
    int fled = 0;
    // While this is true the battle counts it as an enemy on the field and withholds the victory.
    bool active = true;
    void flee_from_battle() override { ++fled; }
    bool is_active_enemy() const override { return active; }
};

// It stays in its container for good, which is enough to keep a retreat open. It counts the orders
// to stop dropping and ignores balance changes.
struct LingeringAircraft : engine::Node2D, skyrend::AircraftControl {
    LingeringAircraft() : engine::Node2D("Aircraft") {}
    int stopped = 0;
    void stop_dropping() override { ++stopped; }
    void apply_runtime_balance(double, double) override {}
};

class BattleLoopTest : public skyrend_test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The menus are bare nodes under the names the battle switches to. That lets a test check
        // where a button leads by the scene's name, without building a real menu.
        engine::SceneTree::register_scene("MainMenu", [] { return std::make_unique<engine::Node>("MainMenu"); });
        engine::SceneTree::register_scene("MapMenu", [] { return std::make_unique<engine::Node>("MapMenu"); });
        engine::SceneTree::register_scene("CampaignCompleteMenu",
                                          [] { return std::make_unique<engine::Node>("CampaignCompleteMenu"); });
        skyrend::register_battle_scene();
    }

    // Leaves the countdown running, so a test about play must call skip_countdown itself. A second
    // call in the same test replaces the whole tree, and with it all pointers into the earlier
    // battle become invalid.
    void start_battle(const std::string& extra_ini = "", double duration = 5.0) {
        // The extra text comes after the [gameplay] keys and must begin with its own section
        // header.
        write_game_ini("[gameplay]\nlocation_duration_seconds = " + std::to_string(duration) + "\n" + extra_ini);
        tree_ = std::make_unique<engine::SceneTree>();
        engine::Gui::install(*tree_);
        tree_->set_current_scene(engine::SceneTree::instantiate("Main"), "Main");
    }
    BattleController& battle() { return *tree_->current_scene_as<BattleController>(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree_->step(DT);
    }
    // Only hands the event to the tree; no frame is stepped, so a key stays held until it is
    // released by a second call with false.
    void press(engine::Key key, bool down = true) {
        engine::InputEvent e;
        e.type = engine::InputEventType::key;
        e.key = key;
        e.pressed = down;
        tree_->push_input(e);
    }
    // The frame between press and release lets the battle see the key as held. A tap therefore
    // costs one frame, which tests that count frames must include.
    void tap(engine::Key key) {
        press(key, true);
        step();
        press(key, false);
    }
    // Returns the number of frames stepped, 0 if the condition already holds. On reaching the
    // limit it returns just the same, so a caller that relies on the condition has to check it
    // afterwards.
    int frames_until(const std::function<bool()>& done, int limit = 100000) {
        int n = 0;
        while (!done() && n < limit) {
            step();
            ++n;
        }
        return n;
    }
    void skip_countdown() { frames_until([&] { return !battle().countdown_active; }); }

    std::unique_ptr<engine::SceneTree> tree_;
};

TEST_F(BattleLoopTest, CountdownLastsItsFourStepsWithTheWorldPaused) {
    start_battle();
    EXPECT_TRUE(battle().countdown_active);
    EXPECT_TRUE(tree_->paused());
    EXPECT_FALSE(battle().spawning_enabled);
    const int frames = frames_until([&] { return !battle().countdown_active; });
    // 0.78 × 3 + 0.72 = 3.06 s: play begins in the first frame at or after it.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(3.06 / DT - 1e-6)));
    EXPECT_FALSE(tree_->paused());
    EXPECT_TRUE(battle().spawning_enabled);
    EXPECT_DOUBLE_EQ(battle().location_time_remaining, 5.0) << "the timer starts with play";
}

TEST_F(BattleLoopTest, EscapeDoesNothingDuringTheCountdownOrABanner) {
    start_battle();
    // Half a second in, the countdown is still on its first step.
    step(30);
    tap(engine::Key::escape);
    EXPECT_FALSE(battle().paused_by_menu);
    skip_countdown();
    // Banners share the countdown's flag, so the same rule that blocks Escape at the start also
    // blocks it here.
    battle().on_turret_destroyed();
    EXPECT_TRUE(battle().countdown_active) << "the defeat banner shows";
    tap(engine::Key::escape);
    EXPECT_FALSE(battle().paused_by_menu);
}

TEST_F(BattleLoopTest, TimeUpOnAnEmptyFieldWinsInThatFrameAndFreesTheLocationOnce) {
    start_battle("[campaign]\nlocation_count = 3\n", 1.0);
    CampaignState::new_game("Ada");
    skip_countdown();
    int frames = 0;
    // The inner check runs after every frame that still has time left, so a victory even one frame
    // early fails. After the loop nothing more is stepped: the end must fall in that same frame.
    while (battle().location_time_remaining > 0.0 && frames < 1000) {
        step();
        ++frames;
        if (battle().location_time_remaining > 0.0) {
            EXPECT_FALSE(battle().game_over);
        }
    }
    EXPECT_TRUE(battle().victory_pending_clear);
    EXPECT_TRUE(battle().game_over) << "victory starts in the frame the time runs out";
    EXPECT_TRUE(CampaignState::is_freed(1));
    EXPECT_EQ(CampaignState::get_freed_count(), 1);
    // Ten seconds, well past the banner; a victory handled again in later frames would show up in
    // the count or in the buttons.
    step(600);  // banner, overlay
    EXPECT_EQ(CampaignState::get_freed_count(), 1);
    EXPECT_TRUE(battle().continue_button->visible());
    EXPECT_FALSE(battle().restart_button->visible());
}

// Each countdown step: its text and size, for its own time, the world paused throughout.
TEST_F(BattleLoopTest, EachCountdownStepShowsItsTextAtItsSize) {
    start_battle();
    struct Step {
        const char* text;
        int size;
        double starts;  // seconds into the battle
    };
    // The starts are running sums of 0.78 s. The last step begins at 2.34 s and lasts 0.72 s, up
    // to 3.06 s.
    const Step steps[] = {{"3", 128, 0.0}, {"2", 128, 0.78}, {"1", 128, 1.56}, {"DEFEND", 96, 2.34}};
    engine::Label* label = battle().feedback.countdown_label;
    ASSERT_NE(label, nullptr);
    // Carried on from step to step, so the checks fall at about 0.3, 1.08, 1.86 and 2.64 s, each
    // well inside its step.
    int frame = 0;
    for (const Step& s : steps) {
        // The middle of the step: a few frames after it starts.
        while (frame * DT < s.starts + 0.3) {
            step();
            ++frame;
        }
        EXPECT_EQ(label->text(), s.text) << "at " << frame * DT << " s";
        EXPECT_EQ(label->style().size, s.size) << s.text;
        EXPECT_TRUE(battle().countdown_active) << s.text;
        EXPECT_TRUE(tree_->paused()) << s.text;
    }
}

// A victory: the banner names what was won, and CONTINUE leads on to the campaign complete
// screen after the one that frees the last location, to the map after any other.
TEST_F(BattleLoopTest, AVictoryShowsItsBannerAndContinueLeadsOn) {
    struct Case {
        int locations;
        const char* banner;
        const char* next_scene;
        bool campaign_complete;
    };
    // With a single location its victory also completes the campaign, so the banner names the
    // country and not the location.
    const Case cases[] = {
        {3, "ZELENKA FIELDS DEFENDED", "MapMenu", false},
        {1, "KORVANIA DEFENDED", "CampaignCompleteMenu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        start_battle("[campaign]\nlocation_count = " + std::to_string(c.locations) +
                         "\n[location_1]\nname = \"Zelenka Fields\"\n",
                     1.0);
        CampaignState::new_game("Ada");
        skip_countdown();
        frames_until([&] { return battle().game_over; });
        ASSERT_TRUE(battle().game_over);
        step();
        EXPECT_TRUE(battle().countdown_active) << "the banner shows";
        EXPECT_EQ(battle().feedback.countdown_label->text(), c.banner);
        EXPECT_EQ(CampaignState::are_all_locations_freed(), c.campaign_complete);
        // The result and its buttons come only after the banner, so the wait ends in the very
        // frame the button appears.
        frames_until([&] { return battle().continue_button->visible(); });
        ASSERT_TRUE(battle().continue_button->visible());
        EXPECT_EQ(battle().game_over_label->text(), c.banner);
        EXPECT_EQ(battle().exit_button->visible(), !c.campaign_complete) << "no EXIT beside the campaign's end";
        // The signal is emitted directly, without a click, so it must be the handler that refuses
        // it in this early moment.
        battle().continue_button->pressed.emit();  // within the first 0.4 s: ignored
        step();
        EXPECT_EQ(tree_->current_scene_name(), "Main");
        // With the step above, 31 frames or 0.517 s have passed, beyond the 0.4 s; the same signal
        // now takes effect.
        step(30);
        battle().continue_button->pressed.emit();
        step();
        EXPECT_EQ(tree_->current_scene_name(), c.next_scene);
    }
}

// A paratrooper still on the field holds the victory back when the time is up; it is told to
// run, and the victory comes in the frame the field is clear.
TEST_F(BattleLoopTest, AParatrooperOnTheFieldHoldsTheVictoryBackUntilItIsGone) {
    start_battle("[campaign]\nlocation_count = 3\n", 1.0);
    CampaignState::new_game("Ada");
    skip_countdown();
    // It has to sit in this container, because that is where the battle looks for paratroopers to
    // send off and to wait for.
    auto& trooper = battle().paratrooper_container->create_child<LingeringParatrooper>();
    frames_until([&] { return battle().victory_pending_clear; });
    ASSERT_TRUE(battle().victory_pending_clear);
    EXPECT_EQ(trooper.fled, 1) << "the retreat sends it off the field";
    // Five seconds with the time long up: the wait for a clear field has no shorter limit of its
    // own, and the location must not count as freed meanwhile.
    step(300);
    EXPECT_FALSE(battle().game_over) << "held back while it is still an enemy";
    EXPECT_FALSE(CampaignState::is_freed(1));
    // The node stays in its container; ceasing to be an active enemy is enough to clear the field.
    trooper.active = false;  // it has run off (or landed and stopped counting)
    step();
    EXPECT_TRUE(battle().game_over);
    EXPECT_TRUE(CampaignState::is_freed(1));
}

TEST_F(BattleLoopTest, TurretDestroyedDuringTheRetreatLosesAndRecordsNothing) {
    start_battle("", 1.0);
    CampaignState::new_game("Ada");
    skip_countdown();
    // This aircraft never leaves, so the retreat stays open and the turret can still be lost in
    // it.
    auto& aircraft = battle().aircraft_container->create_child<LingeringAircraft>();
    frames_until([&] { return battle().victory_pending_clear; });
    EXPECT_EQ(aircraft.stopped, 1) << "the retreat tells every aircraft to stop dropping";
    EXPECT_FALSE(battle().game_over) << "an aircraft in the sky holds the victory back";
    // Reported twice on purpose: the second call must change nothing, and the defeat must override
    // the victory that was pending.
    battle().on_turret_destroyed();
    battle().on_turret_destroyed();
    step(600);
    EXPECT_TRUE(battle().game_over);
    EXPECT_FALSE(CampaignState::is_freed(1));
    // Without a score file on disk it is certain that the lost battle saved no result.
    EXPECT_FALSE(save_exists("scores.cfg"));
    EXPECT_TRUE(battle().restart_button->visible());
    EXPECT_FALSE(battle().continue_button->visible());
}

TEST_F(BattleLoopTest, AReloadThatShortensTheBattleBelowTheElapsedTimeEndsIt) {
    start_battle("", 100.0);
    skip_countdown();
    // Two seconds have been played, more than the half second the file is about to allow.
    step(120);  // 2 s of play
    EXPECT_FALSE(battle().victory_pending_clear);
    write(game_ini_path(), "[gameplay]\nlocation_duration_seconds = 0.5\n");
    // The file's time is moved ten seconds ahead. Two writes in quick succession could otherwise
    // carry the same time stamp, and the change would go unnoticed.
    std::filesystem::last_write_time(game_ini_path(),
                                     std::filesystem::last_write_time(game_ini_path()) + std::chrono::seconds(10));
    // The new duration has to be picked up within 60 frames. The loop stops in the frame that does
    // so, and the checks that follow apply to that same frame.
    frames_until([&] { return battle().location_duration_seconds < 1.0; }, 60);
    EXPECT_DOUBLE_EQ(battle().location_duration_seconds, 0.5);
    // 0.5 s less the 2 s played would be negative; the remaining time stops at zero.
    EXPECT_DOUBLE_EQ(battle().location_time_remaining, 0.0);
    EXPECT_TRUE(battle().victory_pending_clear) << "the retreat has begun by the end of that frame";
}

TEST_F(BattleLoopTest, AReloadThatLengthensTheBattleDuringTheRetreatKeepsTheTimerAtZero) {
    start_battle("", 1.0);
    skip_countdown();
    battle().aircraft_container->create_child<LingeringAircraft>();  // holds the retreat open
    frames_until([&] { return battle().victory_pending_clear; });
    // Half a second into the retreat, so the longer duration arrives when the time has already run
    // out.
    step(30);
    write(game_ini_path(), "[gameplay]\nlocation_duration_seconds = 60.0\n");
    std::filesystem::last_write_time(game_ini_path(),
                                     std::filesystem::last_write_time(game_ini_path()) + std::chrono::seconds(10));
    frames_until([&] { return battle().location_duration_seconds > 30.0; }, 120);
    ASSERT_DOUBLE_EQ(battle().location_duration_seconds, 60.0);
    // If the timer were worked out anew from 60 s, it would jump back up and the battle would seem
    // to go on. Once the retreat has begun, it stays at zero.
    step(30);
    EXPECT_DOUBLE_EQ(battle().location_time_remaining, 0.0);
    EXPECT_EQ(battle().timer_label->text(), "00:00");
    EXPECT_TRUE(battle().victory_pending_clear);
}

TEST_F(BattleLoopTest, ADefeatClearsTheEnemyShotsStillInFlight) {
    start_battle("", 60.0);
    skip_countdown();
    // Enemy shots are direct children of the battle, which is also where they are counted below.
    for (int i = 0; i < 3; ++i) battle().create_child<skyrend::EnemyBullet>();
    battle().on_turret_destroyed();
    step();
    int shots = 0;
    // Shots merely queued for deletion would still be counted, so they must really be gone after
    // the one step.
    for (const auto& child : battle().children()) shots += dynamic_cast<skyrend::EnemyBullet*>(child.get()) != nullptr;
    EXPECT_EQ(shots, 0);
    EXPECT_TRUE(battle().game_over);
}

TEST_F(BattleLoopTest, HoldingRRestartsOnlyOnceTheBattleIsOverAndNoBannerShows) {
    start_battle();
    skip_countdown();
    // A weak reference turns null when the scene is destroyed. A plain pointer could not tell a
    // restart for certain, as a new scene may be given the old one's address.
    auto first = tree_->current_scene()->weak_ref();
    press(engine::Key::r);
    step(5);
    EXPECT_EQ(first.get(), tree_->current_scene()) << "R does nothing during play";
    press(engine::Key::r, false);

    battle().on_turret_destroyed();
    // Pressed during the banner and held from here on: the restart follows once the banner has
    // gone, with no second press needed.
    press(engine::Key::r);
    step(30);
    EXPECT_EQ(first.get(), tree_->current_scene()) << "R does nothing while the banner shows";
    frames_until([&] { return first.get() == nullptr; }, 600);
    EXPECT_EQ(first.get(), nullptr);
    ASSERT_NE(tree_->current_scene_as<BattleController>(), nullptr);
    EXPECT_TRUE(battle().countdown_active) << "a fresh battle of the same location";
    EXPECT_FALSE(tree_->paused() && !battle().countdown_active);
}

TEST_F(BattleLoopTest, TheResultOverlayIgnoresTheFireKeyAndActivationInItsFirstMoments) {
    start_battle();
    skip_countdown();
    auto first = tree_->current_scene()->weak_ref();
    battle().on_turret_destroyed();
    frames_until([&] { return battle().overlay->visible(); }, 600);
    ASSERT_TRUE(battle().overlay->visible());
    // Enter activates the button that has the focus, so without this the taps below would prove
    // nothing.
    ASSERT_TRUE(battle().restart_button->has_focus());

    tap(engine::Key::enter);  // a key meant for the battle, in the overlay's first frames
    step(3);
    EXPECT_EQ(first.get(), tree_->current_scene()) << "no restart before 0.4 s";
    // Together with the frames above this is more than 0.5 s after the overlay appeared, so what
    // happens to Space next is not due to the early lock.
    step(30);
    tap(engine::Key::space);  // the fire key never presses a menu button
    step(3);
    EXPECT_EQ(first.get(), tree_->current_scene()) << "Space does nothing on the overlay";
    tap(engine::Key::enter);
    step(2);
    EXPECT_EQ(first.get(), nullptr) << "Enter restarts once the overlay has settled";
}

TEST_F(BattleLoopTest, AWindowThatGoesAwayPausesOnlyABattleInPlay) {
    // Sends the event and steps one frame, so its effect can be checked straight away.
    const auto window_hidden = [&] {
        engine::InputEvent e;
        e.type = engine::InputEventType::window_hidden;
        tree_->push_input(e);
        step();
    };
    start_battle();
    window_hidden();
    EXPECT_FALSE(battle().paused_by_menu) << "never during the countdown";
    skip_countdown();
    window_hidden();
    EXPECT_TRUE(battle().paused_by_menu);
    EXPECT_TRUE(battle().pause_overlay->visible());
    EXPECT_TRUE(tree_->paused());
    // The battle is already paused here; a handler that merely toggled the pause would close the
    // menu.
    window_hidden();
    EXPECT_TRUE(battle().paused_by_menu) << "a second loss leaves the pause menu open";

    // Continuing shows a resume banner first, and the battle is in play again only when that has
    // ended.
    battle().pause_continue_button->pressed.emit();
    frames_until([&] { return !battle().countdown_active; }, 600);
    battle().on_turret_destroyed();
    frames_until([&] { return battle().overlay->visible(); }, 600);
    window_hidden();
    EXPECT_FALSE(battle().paused_by_menu) << "never over a result";
    EXPECT_FALSE(battle().pause_overlay->visible());
}

TEST_F(BattleLoopTest, ASecondContinueDuringTheResumeBannerDoesNothing) {
    start_battle();
    skip_countdown();
    tap(engine::Key::escape);
    ASSERT_TRUE(battle().paused_by_menu);
    EXPECT_TRUE(tree_->paused());
    EXPECT_TRUE(battle().pause_overlay->visible());
    step(10);
    // The menu closes at once, but the world stays paused behind the resume banner.
    battle().pause_continue_button->pressed.emit();
    EXPECT_FALSE(battle().paused_by_menu);
    EXPECT_TRUE(battle().countdown_active);
    step(60);  // 1 s into the 2 s banner
    battle().pause_continue_button->pressed.emit();
    tap(engine::Key::escape);
    const int frames = frames_until([&] { return !tree_->paused(); }, 600);
    // The banner takes 120 frames. Sixty were stepped and the tap took one more, which leaves 59;
    // had the second press started the banner again, there would be about twice as many.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(2.0 / DT - 1e-6)) - 61)
        << "the world resumes when the first banner ends";
    EXPECT_FALSE(battle().paused_by_menu);
}

// F3 during the pause shows (and hides) the hitboxes at once, though nothing moves.
TEST_F(BattleLoopTest, F3ShowsAndHidesTheHitboxesWhilePaused) {
    // The debug switch is shared by the whole program, so it is reset before the battle and again
    // at the end, lest a test that runs later start with hitboxes shown.
    skyrend::DebugShapes::reset();
    skyrend::register_player_combatant_scenes();  // a real turret, with its hitbox
    start_battle("[debug]\ndebug = false\n", 100.0);
    skip_countdown();
    tap(engine::Key::escape);
    step();
    ASSERT_TRUE(battle().paused_by_menu);
    engine::Node* turret = battle().turret;
    ASSERT_NE(turret, nullptr);
    // Looked up anew on each call, because the node does not exist until F3 is first pressed.
    const auto outline = [&] {
        return dynamic_cast<engine::Node2D*>(turret->find_child(std::string(skyrend::DebugShapes::DEBUG_NODE_NAME)));
    };
    EXPECT_EQ(outline(), nullptr);
    tap(engine::Key::f3);
    step();
    ASSERT_NE(outline(), nullptr) << "shown while paused";
    EXPECT_TRUE(outline()->visible());
    tap(engine::Key::f3);
    step();
    // Switching off hides the outline and leaves its node in place, so the check is on visibility
    // and not on null.
    EXPECT_FALSE(outline()->visible()) << "and hidden again";
    skyrend::DebugShapes::reset();
}

TEST_F(BattleLoopTest, MenuButtonsLeadWhereTheySay) {
    start_battle();
    skip_countdown();
    tap(engine::Key::escape);
    battle().pause_main_menu_button->pressed.emit();
    step();
    EXPECT_EQ(tree_->current_scene_name(), "MainMenu");
    // The pause belongs to the tree and not to the battle scene; left on, it would carry over into
    // the menu.
    EXPECT_FALSE(tree_->paused());
}

// EXIT ends the game where it can end itself; in a browser tab (which cannot) it leads to the
// map, from the pause menu and from the result alike, and never stops the frames.
TEST_F(BattleLoopTest, ExitQuitsOnlyWhereTheGameCanEndItself) {
    struct Case {
        bool can_quit;
        bool from_result;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "can quit " << c.can_quit << ", from the result " << c.from_result);
        // The override holds for the whole process and not just this battle, so it is set for each
        // case and taken back after the loop.
        engine::set_can_quit_override(c.can_quit);
        start_battle();
        skip_countdown();
        if (c.from_result) {
            battle().on_turret_destroyed();
            frames_until([&] { return battle().overlay->visible() && battle().exit_button->visible(); }, 600);
            // One second, more than the 0.4 s in which the result ignores its buttons.
            step(60);  // past the moments in which the result ignores its buttons
            battle().exit_button->pressed.emit();
        } else {
            tap(engine::Key::escape);
            battle().pause_exit_button->pressed.emit();
        }
        step();
        EXPECT_EQ(tree_->quit_requested(), c.can_quit);
        // Where the game can quit, the scene stays as it is and only the request is recorded;
        // otherwise the map takes its place.
        EXPECT_EQ(tree_->current_scene_name(), c.can_quit ? "Main" : "MapMenu");
        EXPECT_FALSE(tree_->paused());
    }
    engine::set_can_quit_override(std::nullopt);
}

// The shake moves the battlefield by up to its strength on either axis: the background reaches
// that far past every edge of the screen, so no black strip shows.
TEST_F(BattleLoopTest, BackgroundOverscansTheScreenByTheStrongestShake) {
    start_battle(std::string("[campaign]\nbackground_directory = \"") + SKYREND_SOURCE_PACK_DIR +
                 "/backgrounds\"\n[location_1]\nbackground_image = \"bg_01_zelenka_fields.png\"\n"
                 "[enemy_bullet]\nbomb_impact_shake_strength = 15.0\n");
    engine::Sprite* background = battle().background;
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->texture(), nullptr);
    // The picture is scaled evenly, so the x scale serves for both axes. Its position is the top
    // left corner.
    const engine::Vec2 size = background->texture()->size() * background->scale().x;
    const engine::Vec2 at = background->position();
    // With a strength of 15 the picture must start at -15 or before and reach at least 1295 by
    // 735, so it covers no less than 1310 by 750.
    EXPECT_LE(at.x, -15.0 + 1e-9);
    EXPECT_LE(at.y, -15.0 + 1e-9);
    EXPECT_GE(at.x + size.x, 1280.0 + 15.0 - 1e-9);
    EXPECT_GE(at.y + size.y, 720.0 + 15.0 - 1e-9);
    EXPECT_NEAR(at.x + size.x / 2.0, 640.0, 1e-6) << "still centred";
}

TEST_F(BattleLoopTest, MissingBackgroundWarnsWithThePathTried) {
    // The directory already ends in a slash, and the path in the warning must show a single one
    // before the file name.
    start_battle("[campaign]\nbackground_directory = \"pack://nowhere/\"\n[location_1]\nbackground_image = \"field.png\"\n");
    EXPECT_EQ(log.count_containing("Could not load location background: pack://nowhere/field.png"), 1u);
}

}  // namespace
