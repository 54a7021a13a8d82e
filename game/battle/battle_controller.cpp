/*
 * Runs one battle from its opening countdown to its result overlay. Set-up finds the scene's
 * nodes, wires the buttons and starts the countdown, at once or after the rules are closed. From
 * then on the frame step reads menu input and, while play is live, drives the clock, the spawning
 * and the check for a cleared field. Victory, defeat and the return from the pause menu are
 * routines that wait across frames, and flags such as `game_over`, `countdown_active` and
 * `paused_by_menu` keep the frame step and those routines out of each other's way. Spawning,
 * score, feedback, touch and hints are left to helper objects that hold a reference to the battle.
 */
#include "game/battle/battle_controller.h"
#include "game/battle/backdrop_details.h"
#include "game/battle/battle_clear_sky.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/files/paths.h"
#include "engine/files/save_queue.h"
#include "engine/platform/platform.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/slider.h"
#include "game/enemies/paratrooper.h"
#include "game/projectiles/enemy_bullet.h"
#include "game/systems/control_bindings.h"
#include "game/systems/ui_style.h"
#include "game/systems/campaign_state.h"
#include "game/systems/debug_shapes.h"
#include "game/systems/game_config.h"
#include "game/systems/options_manager.h"

namespace skyrend {

// [SECTION] set-up

namespace {
struct CountdownStep {
    const char* text;
    int font_size;
    double beep_hz;
    double seconds;
};
// Played in order by _run_level_countdown. The steps ask for 3 x 0.78 + 0.72 = 3.06 s in all, with
// the beep rising from 420 to 720 Hz.
constexpr CountdownStep COUNTDOWN_STEPS[] = {
    {"3", 128, 420.0, 0.78},
    {"2", 128, 480.0, 0.78},
    {"1", 128, 540.0, 0.78},
    {"DEFEND", 96, 720.0, 0.72},
};
constexpr engine::Vec2 VIEWPORT{1280.0, 720.0};
constexpr std::uint64_t BACKDROP_SEED = 0xB4C0D3000ull;  // + the location: the details' start frames

std::string upper(std::string s) {
    // The cast to unsigned char matters: std::toupper has undefined behaviour for a negative
    // value, which a plain char may hold for letters outside ASCII.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

template <class T>
void show_node(T* node, bool visible) {
    if (node) node->set_visible(visible);
}
}  // namespace

// Puts the value in place of the first "%s" only: "%s LOST" with "NORTH" gives "NORTH LOST". A
// pattern without the mark comes back unchanged and the value is dropped. This is a plain text
// search and not printf, so other percent signs in a configured text have no effect.
std::string format_banner(const std::string& pattern, const std::string& value) {
    const auto at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + value + pattern.substr(at + 2);
}

// The helpers receive a battle that is still being built. The scene's nodes are looked up only in
// _ready, so a helper's constructor may keep the reference but must not count on those pointers;
// work that needs them belongs in its _setup.
BattleController::BattleController()
    : engine::Node2D("Main"),
      rng(engine::Rng::fresh()),
      spawning(*this),
      stats(*this),
      summary(*this),
      feedback(*this),
      touch(*this),
      hints(*this) {}

// A battle left by any way (a menu, a restart, the page closing) no longer holds the page.
BattleController::~BattleController() { engine::set_leaving_needs_confirmation(false); }

// Looks each node up once by its path under the battle, so renaming a node in the scene means
// changing its path here. It has to run before _connect_buttons, which wires whatever pointers are
// set by then and passes over the null ones.
void BattleController::_find_scene_objects() {
    background = get_node_as<engine::Sprite>("Background");
    aircraft_container = get_node_as<engine::Node2D>("AircraftContainer");
    paratrooper_container = get_node_as<engine::Node2D>("ParatrooperContainer");
    turret = get_node_as<engine::Node2D>("Turret");
    hud = get_node_as<engine::CanvasLayer>("Hud");
    score_label = get_node_as<engine::Label>("Hud/ScoreLabel");
    location_name_label = get_node_as<engine::Label>("Hud/LocationNameLabel");
    timer_label = get_node_as<engine::Label>("Hud/TimerLabel");
    high_score_label = get_node_as<engine::Label>("Hud/HighScoreLabel");
    total_score_label = get_node_as<engine::Label>("Hud/TotalScoreLabel");
    landed_left_label = get_node_as<engine::Label>("Hud/LandedLeftLabel");
    landed_right_label = get_node_as<engine::Label>("Hud/LandedRightLabel");
    overlay = get_node_as<engine::CanvasLayer>("Overlay");
    overlay_panel = get_node_as<engine::Panel>("Overlay/Panel");
    game_over_label = get_node_as<engine::Label>("Overlay/GameOverLabel");
    score_summary_label = get_node_as<engine::Label>("Overlay/ScoreSummaryLabel");
    restart_label = get_node_as<engine::Label>("Overlay/RestartLabel");
    restart_button = get_node_as<engine::Button>("Overlay/RestartButton");
    main_menu_button = get_node_as<engine::Button>("Overlay/MainMenuButton");
    continue_button = get_node_as<engine::Button>("Overlay/ContinueButton");
    exit_button = get_node_as<engine::Button>("Overlay/ExitButton");
    pause_overlay = get_node_as<engine::CanvasLayer>("PauseOverlay");
    pause_panel = get_node_as<engine::Panel>("PauseOverlay/Panel");
    pause_title_label = get_node_as<engine::Label>("PauseOverlay/PauseTitleLabel");
    pause_continue_button = get_node_as<engine::Button>("PauseOverlay/ContinueButton");
    pause_main_menu_button = get_node_as<engine::Button>("PauseOverlay/MainMenuButton");
    pause_exit_button = get_node_as<engine::Button>("PauseOverlay/ExitButton");
    pause_restart_button = get_node_as<engine::Button>("PauseOverlay/RestartButton");
    pause_how_to_play_button = get_node_as<engine::Button>("PauseOverlay/HowToPlayButton");
    pause_controls_button = get_node_as<engine::Button>("PauseOverlay/ControlsButton");
    pause_options_button = get_node_as<engine::Button>("PauseOverlay/OptionsButton");
    pause_options_overlay = get_node_as<engine::CanvasLayer>("PauseOptionsOverlay");
    pause_music_slider = get_node_as<engine::Slider>("PauseOptionsOverlay/MusicSlider");
    pause_sfx_slider = get_node_as<engine::Slider>("PauseOptionsOverlay/SfxSlider");
    pause_music_label = get_node_as<engine::Label>("PauseOptionsOverlay/MusicLabel");
    pause_sfx_label = get_node_as<engine::Label>("PauseOptionsOverlay/SfxLabel");
    pause_shake_button = get_node_as<engine::Button>("PauseOptionsOverlay/ShakeButton");
    pause_flashing_button = get_node_as<engine::Button>("PauseOptionsOverlay/FlashingButton");
    pause_hints_button = get_node_as<engine::Button>("PauseOptionsOverlay/HintsButton");
    pause_options_back_button = get_node_as<engine::Button>("PauseOptionsOverlay/BackButton");
    quit_confirm_overlay = get_node_as<engine::CanvasLayer>("QuitConfirmOverlay");
    quit_confirm_yes_button = get_node_as<engine::Button>("QuitConfirmOverlay/YesButton");
    quit_confirm_no_button = get_node_as<engine::Button>("QuitConfirmOverlay/NoButton");
}

// The list is kept by hand: a new overlay button has to be added here as well as in
// _find_scene_objects. Buttons that were not found are left out, so callers get no null pointers.
std::vector<engine::Button*> BattleController::_overlay_buttons() const {
    std::vector<engine::Button*> all;
    for (engine::Button* b : {continue_button, exit_button, restart_button, main_menu_button, pause_continue_button,
                              pause_restart_button, pause_options_button, pause_how_to_play_button,
                              pause_controls_button, pause_shake_button, pause_flashing_button, pause_hints_button,
                              pause_options_back_button,
                              pause_main_menu_button, pause_exit_button, quit_confirm_yes_button,
                              quit_confirm_no_button})
        if (b) all.push_back(b);
    return all;
}

void BattleController::_connect_buttons() {
    // Takes plain void methods only. The method pointer is captured by value, since the connection
    // outlives this function and its locals.
    auto on = [this](engine::Button* b, void (BattleController::*fn)()) {
        if (b) b->pressed.connect(*this, [this, fn] { (this->*fn)(); });
    };
    // The result overlay's buttons wait out its first moments.
    auto on_result = [this](engine::Button* b, void (BattleController::*fn)()) {
        if (!b) return;
        // A negative `result_overlay_shown_at` means that no result overlay is up yet. A press in
        // that state, or within the guard time after the overlay appeared, is dropped and not kept
        // for later, so the player has to press again.
        b->pressed.connect(*this, [this, fn] {
            if (result_overlay_shown_at < 0.0 || !tree() ||
                tree()->time() - result_overlay_shown_at < RESULT_OVERLAY_GUARD_SECONDS)
                return;
            (this->*fn)();
        });
    };
    on_result(restart_button, &BattleController::_on_restart_pressed);
    on_result(main_menu_button, &BattleController::_on_main_menu_pressed);
    on_result(continue_button, &BattleController::_on_continue_pressed);
    on_result(exit_button, &BattleController::_ask_quit_to_desktop);
    on(pause_main_menu_button, &BattleController::_on_main_menu_pressed);
    on(pause_exit_button, &BattleController::_ask_quit_to_desktop);
    on(pause_restart_button, &BattleController::_on_restart_pressed);
    on(pause_options_button, &BattleController::_open_pause_options);
    on(pause_options_back_button, &BattleController::_close_pause_options);
    // Every options button follows the same path: change the stored setting, then redraw all the
    // captions from it. The captions therefore show what the options manager holds, not what the
    // button assumed.
    const auto setting = [this](engine::Button* b, auto change) {
        if (!b) return;
        b->pressed.connect(*this, [this, change] {
            if (OptionsManager* o = OptionsManager::instance()) change(*o);
            _refresh_pause_options();
        });
    };
    // The steps go 100, 50, 0 and back to 100. Any other stored value, such as 75, also goes to
    // 100 at the next press.
    setting(pause_shake_button, [](OptionsManager& o) {
        o.set_screen_shake_percent(o.screen_shake_percent == 100 ? 50 : o.screen_shake_percent == 50 ? 0 : 100);
    });
    setting(pause_flashing_button, [](OptionsManager& o) { o.set_reduced_flashing(!o.reduced_flashing); });
    setting(pause_hints_button, [](OptionsManager& o) { o.set_hints_enabled(!o.hints_enabled); });
    if (pause_music_slider)
        pause_music_slider->value_changed.connect(*this, [this](double v) {
            if (OptionsManager* o = OptionsManager::instance()) o->set_music_volume_percent(v);
            _refresh_pause_options();
        });
    if (pause_sfx_slider)
        pause_sfx_slider->value_changed.connect(*this, [this](double v) {
            if (OptionsManager* o = OptionsManager::instance()) o->set_sfx_volume_percent(v);
            _refresh_pause_options();
        });
    if (pause_how_to_play_button)
        pause_how_to_play_button->pressed.connect(*this, [this] { _open_help(HelpPage::how_to_play); });
    if (pause_controls_button)
        pause_controls_button->pressed.connect(*this, [this] { _open_controls(); });
    on(quit_confirm_yes_button, &BattleController::_on_exit_pressed);
    on(quit_confirm_no_button, &BattleController::_close_quit_confirm);
    // Closing the menu is a routine that waits for a banner, so it is launched through
    // start_routine and not through `on`.
    if (pause_continue_button)
        pause_continue_button->pressed.connect(*this, [this] { start_routine(_close_pause_menu()); });
}

// These three freeze with the world, while the battle itself runs in `always` mode (see _ready).
// That split lets the pause hold the combatants still as the menus go on working.
void BattleController::_set_gameplay_nodes_pausable() {
    for (engine::Node* n : {static_cast<engine::Node*>(turret), static_cast<engine::Node*>(aircraft_container),
                            static_cast<engine::Node*>(paratrooper_container)})
        if (n) n->set_process_mode(engine::ProcessMode::pausable);
}

void BattleController::_set_world_paused(bool paused) {
    if (tree()) tree()->set_paused(paused);
}

void BattleController::_ready() {
    _find_scene_objects();
    _connect_buttons();

    // The frame step must run while the tree is paused, because it reads the keys that close the
    // pause menu and its sub-screens.
    set_process_mode(engine::ProcessMode::always);
    // In a browser, closing the tab or Back during the battle asks first (until its result).
    engine::set_leaving_needs_confirmation(!demo_battle);
    if (auto* options = OptionsManager::instance()) options->play_music_from_config("level_music");
    _set_gameplay_nodes_pausable();

    // The balance is loaded before the clock is filled from `location_duration_seconds` further
    // down. _refresh_runtime_balance keeps the same order when the configuration changes.
    spawning._load_balance();
    _load_location_background();

    feedback._setup();
    touch._setup();
    summary._setup();
    add_clear_sky_line(*this);

    location_time_remaining = location_duration_seconds;
    show_node(overlay, false);
    show_node(pause_overlay, false);
    show_node(quit_confirm_overlay, false);
    show_node(pause_options_overlay, false);
    hints._setup();
    help = &add_child(std::make_unique<HelpOverlay>());
    help->closed.connect(*this, [this] { _on_help_closed(); });
    controls = &add_child(std::make_unique<ControlsScreen>());
    controls->closed.connect(*this, [this] { _on_help_closed(); });

    summary._load_stored_scores();
    feedback._fill_hud();
    // A new game's first battle waits for the rules to be read; a replay of one waits as it did
    // (the rules held the battle still while its input went on, so the frames must match).
    const bool rules_first = keeps_progress() ? CampaignState::is_due(HOW_TO_PLAY_SEEN_KEY) : replay_opens_with_rules;
    // With the rules open, _ready ends early and the battle stays paused. `help_before_battle`
    // keeps _process idle until _on_help_closed clears it and starts the countdown, so the
    // countdown begins once on either path.
    if (rules_first) {
        help_before_battle = true;
        opened_with_rules = true;
        _set_world_paused(true);
        touch.set_visible(false);
        help->open(HelpPage::how_to_play, tree()->input().last_device());
        return;
    }
    _start_level_countdown();
}

void BattleController::_open_pause_options() {
    // The options lie on top of the pause menu and open only from it. `paused_by_menu` stays set
    // underneath, so closing them lands back in the menu.
    if (!paused_by_menu || pause_options_open || !pause_options_overlay) return;
    pause_options_open = true;
    const OptionsManager* o = OptionsManager::instance();
    // Set without a signal: value_changed would run the handler from _connect_buttons and write
    // the value straight back to the options.
    if (pause_music_slider) pause_music_slider->set_value_no_signal(o ? o->music_volume_percent : 100.0);
    if (pause_sfx_slider) pause_sfx_slider->set_value_no_signal(o ? o->sfx_volume_percent : 100.0);
    _refresh_pause_options();
    show_node(pause_options_overlay, true);
    if (pause_music_slider) pause_music_slider->grab_focus();
}

void BattleController::_close_pause_options() {
    if (!pause_options_open) return;
    pause_options_open = false;
    show_node(pause_options_overlay, false);
    if (pause_options_button) pause_options_button->grab_focus();
}

// Without an options manager the captions fall back to 100% volumes, shake at 100, flashing not
// reduced and hints on. Volumes are rounded for display only, so 49.6 reads "50%" while the stored
// value keeps its fraction.
void BattleController::_refresh_pause_options() {
    const OptionsManager* o = OptionsManager::instance();
    const auto percent = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))) + "%"; };
    if (pause_music_label) pause_music_label->set_text("MUSIC " + percent(o ? o->music_volume_percent : 100.0));
    if (pause_sfx_label) pause_sfx_label->set_text("SFX " + percent(o ? o->sfx_volume_percent : 100.0));
    if (pause_shake_button)
        pause_shake_button->set_text(std::string("SCREEN SHAKE: ") +
                                     OptionsManager::screen_shake_name(o ? o->screen_shake_percent : 100));
    if (pause_flashing_button)
        pause_flashing_button->set_text(std::string("REDUCED FLASHING: ") + (o && o->reduced_flashing ? "ON" : "OFF"));
    if (pause_hints_button) pause_hints_button->set_text(std::string("HINTS: ") + (!o || o->hints_enabled ? "ON" : "OFF"));
    if (pause_options_back_button) pause_options_back_button->set_text("BACK");
}

void BattleController::_open_help(HelpPage page) {
    // Opens from the bare pause menu only, never over the quit question or the options, so there
    // is one sub-screen at a time for _process to deal with.
    if (!help || !paused_by_menu || quit_confirm_open || pause_options_open) return;
    const engine::Gui* gui = engine::Gui::of(tree());
    auto* from = gui ? dynamic_cast<engine::Button*>(gui->focused()) : nullptr;
    // The button that had the focus is held by a weak reference, so _on_help_closed gets null
    // instead of a dangling pointer if the button is gone by then. If something other than a
    // button had the focus, the reference stays empty and no focus is given back.
    _help_opened_from = from ? from->weak_ref<engine::Button>() : engine::WeakRef<engine::Button>();
    help->open(page, tree()->input().last_device());
}

void BattleController::_open_controls() {
    if (!controls || !paused_by_menu || quit_confirm_open || pause_options_open) return;
    const engine::Gui* gui = engine::Gui::of(tree());
    auto* from = gui ? dynamic_cast<engine::Button*>(gui->focused()) : nullptr;
    _help_opened_from = from ? from->weak_ref<engine::Button>() : engine::WeakRef<engine::Button>();
    controls->open();
}

// Both the help and the controls screen report here. Closing the opening rules leads on to the
// countdown; closing either screen from the pause menu only returns the focus, and the battle
// stays paused.
void BattleController::_on_help_closed() {
    _help_just_closed = true;  // the key that closed it does nothing more this frame
    if (help_before_battle) {
        help_before_battle = false;
        // Only a battle that keeps progress marks the rules as seen. A replay that opened with
        // them leaves the campaign's record alone.
        if (keeps_progress()) CampaignState::mark_seen(HOW_TO_PLAY_SEEN_KEY);
        _start_level_countdown();
        return;
    }
    if (engine::Button* back = _help_opened_from.get(); back && back->is_visible_in_tree()) back->grab_focus();
}

// [SECTION] countdown and play

void BattleController::_start_level_countdown() {
    // `countdown_active` makes _process return before any menu or play input and keeps _input from
    // opening the pause menu. The world stays paused until _begin_level lifts both.
    countdown_active = true;
    spawning_enabled = false;
    spawn_cooldown = spawning.spawn_interval;
    touch.set_visible(false);
    show_node(feedback.countdown_layer, true);
    _set_world_paused(true);
    start_routine(_run_level_countdown());
}

// Each co_await suspends the routine until its step is over, so the steps run one after another
// across frames and _begin_level follows the last one.
engine::Routine BattleController::_run_level_countdown() {
    for (const auto& step : COUNTDOWN_STEPS)
        co_await feedback._show_countdown_step(step.text, step.font_size, step.beep_hz, step.seconds);
    _begin_level();
}

void BattleController::_begin_level() {
    _set_world_paused(false);
    countdown_active = false;
    show_node(feedback.countdown_layer, false);
    spawning_enabled = true;
    touch.set_visible(true);
    // The first aircraft comes at once, without waiting for the cooldown. The full interval is set
    // afterwards and counts from this moment to the second spawn.
    spawning._spawn_aircraft();
    spawn_cooldown = spawning.spawn_interval;
}

// [SECTION] frame

void BattleController::_process(double dt) {
    // Comes before all the early returns below, so F3 works in the menus and during the countdown
    // too.
    _update_debug_toggle();
    // The pause menu shows a still picture: a damage flash waits under it instead of fading.
    if (!paused_by_menu) feedback._update_damage_vignette(dt);
    // The help screen's closing key can still read as just pressed in this frame. Skipping one
    // frame keeps the same Escape from closing the pause menu as well.
    if (_help_just_closed) {
        _help_just_closed = false;
        return;
    }
    // From here the states are tested from the topmost layer down: help, countdown, quit question,
    // options, pause menu, result. Each one returns, so one press of Escape acts on a single
    // layer. A new sub-screen needs its test above the layer it covers.
    if (help_before_battle || (help && help->is_open()) || (controls && controls->is_open())) return;
    if (countdown_active) return;
    const engine::InputState& input = tree()->input();
    if (quit_confirm_open) {
        if (input.is_just_pressed(engine::Key::escape) || input.is_just_pressed(engine::Key::pad_b)) _close_quit_confirm();
        return;
    }
    if (pause_options_open) {
        if (input.is_just_pressed(engine::Key::escape) || input.is_just_pressed(engine::Key::pad_b)) _close_pause_options();
        return;
    }
    if (paused_by_menu) {
        // Escape and Start toggle the pause menu; B backs out of it.
        if (input.is_just_pressed(engine::Key::escape) || input.is_just_pressed(engine::Key::pad_start) ||
            input.is_just_pressed(engine::Key::pad_b))
            start_routine(_close_pause_menu());
        return;
    }
    if (game_over) {
        // The restart key (R unless rebound) restarts from the result, as its button says; one
        // held from the battle must be let go and pressed again.
        if (result_overlay_shown_at >= 0.0 && ControlBindings::is_just_pressed(input, BattleAction::restart))
            _on_restart_pressed();
        return;
    }
    // Reached only in live play. The return ends the frame here, so the clock and the spawning do
    // not advance in the frame that opens the menu.
    if (input.is_just_pressed(engine::Key::escape) || input.is_just_pressed(engine::Key::pad_start)) {
        _open_pause_menu();
        return;
    }
    _update_config_hot_reload(dt);
    // The clock goes before the spawning: in the frame it reaches zero it clears
    // `spawning_enabled`, so no aircraft appears after the retreat has begun.
    _update_location_timer(dt);
    if (spawning_enabled) {
        // The cooldown may first be cut when the sky is sparse, then loses the frame's time. If
        // 0.01 s is left and dt is 0.016, it falls to -0.006 and an aircraft spawns; the next
        // cooldown depends on what that spawn returned and replaces the negative rest.
        spawn_cooldown = spawning._shorten_cooldown_for_sparse_sky(spawn_cooldown) - dt;
        if (spawn_cooldown <= 0.0) spawn_cooldown = spawning.next_spawn_cooldown(spawning._spawn_aircraft());
    }
    // The clock no longer runs in this phase, so this check in every live frame is what notices
    // that the last enemy has gone.
    if (victory_pending_clear) _check_victory_clear();
}

void BattleController::_update_debug_toggle() {
    const bool held = tree()->input().is_pressed(engine::Key::f3);
    // The flag remembers that the key is down, so one press toggles once however many frames it is
    // held. It is cleared on release.
    if (held && !debug_toggle_pressed) {
        debug_toggle_pressed = true;
        DebugShapes::toggle_enabled();
        DebugShapes::refresh_outlines(*this);  // frozen combatants too, while paused
    } else if (!held) {
        debug_toggle_pressed = false;
    }
}

void BattleController::_update_location_timer(double dt) {
    // The step to zero happens once. After it `victory_pending_clear` stays set, and this return
    // keeps the retreat from being started again in each frame.
    if (victory_pending_clear) return;
    // Clamped so the timer label never gets a negative time: 0.01 s left with a dt of 0.016 gives
    // 0.0, which also meets the test below.
    location_time_remaining = std::max(0.0, location_time_remaining - dt);
    feedback._update_timer_label();
    feedback._update_timer_tension();
    if (location_time_remaining <= 0.0) {
        spawning_enabled = false;
        victory_pending_clear = true;
        _start_retreat_phase();
        // Checked in the same frame, so a field that is already empty wins without a further wait.
        _check_victory_clear();
    }
}

// Aircraft still in flight stay on the field but are told to drop nothing more, and paratroopers
// are told to flee. The battle then waits for the field to clear. The casts pass over any child of
// another type.
void BattleController::_start_retreat_phase() {
    if (aircraft_container)
        for (const auto& child : aircraft_container->children())
            if (auto* a = dynamic_cast<AircraftControl*>(child.get())) a->stop_dropping();
    if (paratrooper_container)
        for (const auto& child : paratrooper_container->children())
            if (auto* p = dynamic_cast<ParatrooperControl*>(child.get())) p->flee_from_battle();
}

// The two containers count differently. Any aircraft child holds up the victory, whatever its
// type, while a paratrooper child does so only as an active enemy. Nodes queued for deletion are
// still in the child list but count as gone, and a missing container counts as empty.
bool BattleController::_is_field_clear() const {
    if (aircraft_container) {
        for (const auto& child : aircraft_container->children())
            if (!child->is_queued_for_deletion()) return false;
    }
    if (paratrooper_container) {
        for (const auto& child : paratrooper_container->children()) {
            if (child->is_queued_for_deletion()) continue;
            if (auto* p = dynamic_cast<ParatrooperControl*>(child.get()); p && p->is_active_enemy()) return false;
        }
    }
    return true;
}

void BattleController::_check_victory_clear() {
    // The `game_over` test keeps a battle that has already ended, by defeat or by victory, from
    // starting the victory routine.
    if (game_over || !_is_field_clear()) return;
    start_routine(_trigger_victory());
}

// [SECTION] live re-read of game.ini

void BattleController::_update_config_hot_reload(double dt) {
    // Counts down in live play only, since _process returns earlier in menus and countdowns. A
    // change made to the file during a pause is therefore picked up after play resumes.
    config_poll_cooldown -= dt;
    if (config_poll_cooldown > 0.0) return;
    config_poll_cooldown = config_poll_interval;
    if (GameConfig::reload_if_changed()) _refresh_runtime_balance();
}

void BattleController::_refresh_runtime_balance() {
    // The elapsed time must be taken before the balance load, while the old duration is still in
    // place. With 45 s left of 60, 15 s have passed; if the new duration is 90, 75 s are left. If
    // it is 10, the result is clamped to 0 and the next clock step begins the retreat.
    const double elapsed = location_duration_seconds - location_time_remaining;
    spawning._load_balance();
    _load_location_background();
    // Once the retreat has begun the clock has run out for good, however long the battle now is.
    location_time_remaining = victory_pending_clear ? 0.0 : std::max(0.0, location_duration_seconds - elapsed);
    feedback._update_timer_label();
    // The turret pointer may be null: a dynamic_cast of null gives null, so the reload is simply
    // skipped. Combatants already on the field are updated too, not only those spawned later.
    if (auto* t = dynamic_cast<RuntimeBalanced*>(turret)) t->reload_runtime_balance();
    if (aircraft_container)
        for (const auto& child : aircraft_container->children())
            if (auto* a = dynamic_cast<AircraftControl*>(child.get()))
                a->apply_runtime_balance(spawning.effective_difficulty(), spawning.paratrooper_drop_interval);
    if (paratrooper_container)
        for (const auto& child : paratrooper_container->children())
            if (auto* p = dynamic_cast<RuntimeBalanced*>(child.get())) p->reload_runtime_balance();
}

void BattleController::_load_location_background() {
    const std::string section = "location_" + std::to_string(current_location);
    const std::string fallback = GameConfig::text_value("campaign", "default_background_image", "");
    // The location's own image wins; without one the campaign's default is used. If neither gives
    // a loadable texture, the function leaves early and the background keeps what it had, details
    // included.
    const std::string file = GameConfig::text_value(section, "background_image", fallback);
    const std::string directory = GameConfig::text_value("campaign", "background_directory", "");
    const std::string path = engine::join_resource_path(directory, file);
    engine::TextureRef image = path.empty() ? nullptr : engine::load_texture(path);
    if (!image) {
        engine::log_warning("Could not load location background: " + path);
        return;
    }
    if (!background) return;
    background->set_texture(image);
    background->set_centered(false);
    const engine::Vec2 size = image->size();
    if (size.x > 0 && size.y > 0) {
        // It reaches past every edge by the strongest shake, so a shake never shows the black beyond it.
        const engine::Vec2 cover = VIEWPORT + engine::Vec2{2.0, 2.0} * BattleFeedback::max_camera_shake();
        // The larger ratio covers both axes and the surplus is split evenly. With a shake of 10
        // the cover is 1300 x 740; a 1920 x 1080 image then needs max(0.677, 0.685) = 0.685,
        // becomes about 1316 x 740 and sits at (-17.8, -10). The position is the top left corner
        // because centring is off.
        const double s = std::max(cover.x / size.x, cover.y / size.y);
        background->set_scale({s, s});
        background->set_position({(VIEWPORT.x - size.x * s) / 2.0, (VIEWPORT.y - size.y * s) / 2.0});
    }
    // Its own seed, so the details never take a draw from the battle's generator.
    add_backdrop_details(*background, current_location, BACKDROP_SEED + static_cast<std::uint64_t>(current_location));
}

// [SECTION] end of the battle

std::string BattleController::_location_banner_name() const {
    return upper(CampaignState::get_location_name(current_location));
}

// Shared by victory, defeat and the return from the pause menu. The text is taken by value because
// the routine outlives the call that started it, and a reference to a temporary could dangle once
// it is suspended. `countdown_active` shuts out menu input while the banner stands.
engine::Routine BattleController::_show_result_announcement(std::string text, double beep_hz, double seconds,
                                                            int font_size) {
    countdown_active = true;
    show_node(overlay, false);
    show_node(pause_overlay, false);
    show_node(feedback.countdown_layer, true);
    co_await feedback._show_countdown_step(std::move(text), font_size, beep_hz, seconds);
    show_node(feedback.countdown_layer, false);
    countdown_active = false;
}

engine::Routine BattleController::_trigger_victory() {
    // Set before the first co_await, so that during the banner neither a destroyed turret nor
    // another field check can start a second ending.
    game_over = true;
    victory = true;
    engine::set_leaving_needs_confirmation(false);
    paused_by_menu = false;
    // The final score has to be in place before the label is updated and before
    // _submit_location_score runs.
    stats.location_score = summary._calculate_final_score();
    feedback._update_score_label();
    if (keeps_progress() && counts_for_campaign) {
        // The best score, the queued record and the freed location land together or not at all.
        engine::SaveGroup victory_saves;
        summary._submit_location_score();
        CampaignState::complete_location(current_location);
    }
    // Asked after complete_location, so the location just won is counted. Asked earlier, the last
    // victory of a campaign would not register as completing it.
    campaign_complete_after_victory =
        keeps_progress() && counts_for_campaign && CampaignState::are_all_locations_freed();
    // Listeners hear of the end here, before the banner; `result_shown` follows only when the
    // overlay is up and its button has the focus.
    battle_ended.emit();

    std::string banner;
    int font_size = 96;
    double seconds = 0.0;
    if (campaign_complete_after_victory) {
        banner = "KORVANIA DEFENDED";
        seconds = GameConfig::float_value("ui", "campaign_complete_display_seconds", 2.8);
    } else {
        banner = format_banner(GameConfig::text_value("ui", "location_freed_banner", "%s DEFENDED"),
                               _location_banner_name());
        font_size = static_cast<int>(GameConfig::int_value("ui", "location_freed_banner_font_size", 84));
        seconds = GameConfig::float_value("ui", "location_freed_display_seconds", 1.8);
    }
    touch.set_visible(false);
    _set_world_paused(true);
    co_await _show_result_announcement(banner, 760.0, seconds, font_size);

    show_node(overlay, true);
    if (game_over_label) game_over_label->set_text(banner);
    show_node(score_summary_label, false);
    show_node(restart_label, false);
    _label_restart_button();
    show_node(restart_button, true);
    show_node(main_menu_button, false);
    show_node(continue_button, true);
    // After the campaign's last victory EXIT is hidden too, which leaves CONTINUE and RESTART;
    // CONTINUE then leads to the campaign's closing screen.
    show_node(exit_button, !campaign_complete_after_victory);
    summary._show_victory_overlay();
    // Starts the guard time that the result buttons check in _connect_buttons, and lets the
    // restart key work in _process. It is set after the banner, so neither responds before the
    // overlay is there.
    result_overlay_shown_at = tree()->time();
    if (continue_button) continue_button->grab_focus();
    result_shown.emit();
}

engine::Routine BattleController::_trigger_game_over() {
    // As in the victory routine, the flag goes up before anything waits. It makes
    // _check_victory_clear return, so a field that empties after the turret's loss no longer
    // counts as a win.
    game_over = true;
    engine::set_leaving_needs_confirmation(false);
    paused_by_menu = false;
    battle_ended.emit();
    touch.set_visible(false);
    _set_world_paused(true);
    _cease_enemy_fire();
    const std::string banner =
        format_banner(GameConfig::text_value("ui", "location_lost_banner", "%s LOST"), _location_banner_name());
    co_await _show_result_announcement(
        banner, 360.0, GameConfig::float_value("ui", "location_lost_display_seconds", 1.8),
        static_cast<int>(GameConfig::int_value("ui", "location_lost_banner_font_size", 84)));

    show_node(overlay, true);
    if (game_over_label) game_over_label->set_text(banner);
    show_node(score_summary_label, true);
    summary._show_defeat_overlay();
    show_node(restart_label, false);
    _label_restart_button();
    show_node(restart_button, true);
    show_node(main_menu_button, true);
    show_node(exit_button, true);
    show_node(continue_button, false);
    result_overlay_shown_at = tree()->time();
    if (restart_button) restart_button->grab_focus();
    result_shown.emit();
}

void BattleController::_label_restart_button() {
    if (!restart_button) return;
    // The hint follows the device used last, so the caption may name a key or a pad button;
    // without a name the caption is plain "RESTART".
    const std::string key = action_key_hint(BattleAction::restart, tree()->input().last_device());
    const std::string text = key.empty() ? "RESTART" : "RESTART (" + key + ")";
    restart_button->set_text(text);
    // A long key name ("RESTART (D-PAD DOWN)") takes a smaller letter to stay on the button.
    restart_button->set_font_size(text.size() <= 12 ? UiStyle::BUTTON_FONT_SIZE : text.size() <= 16 ? 26 : 20);
}

void BattleController::_cease_enemy_fire() {
    // The turret is a wreck: the troopers lower their rifles and every shot still in flight
    // goes, so the end shows nobody firing at empty ground.
    if (paratrooper_container != nullptr)
        for (const auto& child : paratrooper_container->children())
            if (auto* trooper = dynamic_cast<Paratrooper*>(child.get())) trooper->cease_fire();
    // Enemy shots are direct children of the battle, not of a container. queue_free only marks
    // them for removal, so the child list does not change under this loop.
    for (const auto& child : children())
        if (auto* shot = dynamic_cast<EnemyBullet*>(child.get())) shot->queue_free();
}

void BattleController::on_turret_destroyed() {
    // The first ending wins: once a victory has begun, the loss of the turret changes nothing.
    if (game_over) return;
    start_routine(_trigger_game_over());
}

// [SECTION] pause menu and buttons

void BattleController::_input(engine::InputEvent& e) {
    // Keys are polled in _process; the one event handled here is the window being hidden, which
    // opens the pause menu so the battle does not run on unseen.
    if (e.type != engine::InputEventType::window_hidden) return;
    if (!countdown_active && !help_before_battle) _open_pause_menu();  // never over the countdown or a result
}

void BattleController::_open_pause_menu() {
    if (game_over || paused_by_menu) return;
    paused_by_menu = true;
    touch.set_visible(false);
    show_node(pause_overlay, true);
    if (pause_continue_button) pause_continue_button->grab_focus();
    _set_world_paused(true);
}

engine::Routine BattleController::_close_pause_menu() {
    // During the resume banner `countdown_active` is set and `paused_by_menu` is already clear, so
    // a second press cannot start another banner.
    if (countdown_active || !paused_by_menu) co_return;
    paused_by_menu = false;
    show_node(pause_overlay, false);
    // The world stays paused while the banner stands, which gives the player time to get ready. It
    // moves again only after the wait, and not if the battle has ended by then.
    co_await _show_result_announcement(GameConfig::text_value("ui", "resume_banner", "DEFEND!"), 720.0,
                                       GameConfig::float_value("ui", "resume_display_seconds", 2.0));
    if (game_over) co_return;
    _set_world_paused(false);
    touch.set_visible(true);
}

void BattleController::_on_main_menu_pressed() {
    // The pause is a state of the tree, which outlives this scene, so it is lifted before leaving;
    // otherwise the next scene would start paused.
    _set_world_paused(false);
    if (tree()) tree()->change_scene("MainMenu");
}

void BattleController::_ask_quit_to_desktop() {
    // Where the game cannot end itself (a browser tab) EXIT leaves for the map: nothing to ask.
    if (!engine::can_quit()) {
        _on_exit_pressed();
        return;
    }
    // A second request while the question is open does nothing. Without the overlay the game exits
    // at once; with the overlay but no NO button nothing happens, since the question would have no
    // button to take the focus.
    if (quit_confirm_open || !quit_confirm_overlay || !quit_confirm_no_button) {
        if (!quit_confirm_overlay) _on_exit_pressed();  // a battle built without the question
        return;
    }
    const engine::Gui* gui = engine::Gui::of(tree());
    auto* asking = gui ? dynamic_cast<engine::Button*>(gui->focused()) : nullptr;
    _quit_asked_from = asking ? asking->weak_ref<engine::Button>() : engine::WeakRef<engine::Button>();
    quit_confirm_open = true;
    show_node(quit_confirm_overlay, true);
    quit_confirm_no_button->grab_focus();
}

void BattleController::_close_quit_confirm() {
    if (!quit_confirm_open) return;
    quit_confirm_open = false;
    show_node(quit_confirm_overlay, false);
    // The focus goes back to the button that asked, if it can still be seen. Failing that, it goes
    // to EXIT in the pause menu or on the result overlay, so keyboard and pad users keep a place
    // to move from.
    if (engine::Button* back = _quit_asked_from.get(); back && back->is_visible_in_tree()) back->grab_focus();
    else if (paused_by_menu && pause_exit_button) pause_exit_button->grab_focus();
    else if (exit_button && exit_button->is_visible_in_tree()) exit_button->grab_focus();
}

void BattleController::_on_exit_pressed() {
    _set_world_paused(false);
    if (!tree()) return;
    // Where the game cannot end itself (a browser tab), EXIT leaves the battle for the map.
    if (engine::can_quit()) tree()->quit();
    else tree()->change_scene("MapMenu");
}

void BattleController::_on_restart_pressed() {
    _set_world_paused(false);
    // Reloading builds a new battle, whose _ready goes through set-up and countdown again; no
    // state of this one is carried over by hand.
    if (tree()) tree()->reload_current_scene();
}

void BattleController::_on_continue_pressed() {
    _set_world_paused(false);
    // A battle outside the campaign has no map to go back to, so it returns to the main menu.
    // `campaign_complete_after_victory` was settled in _trigger_victory, before the banner.
    if (!counts_for_campaign) {
        if (tree()) tree()->change_scene("MainMenu");
        return;
    }
    if (tree()) tree()->change_scene(campaign_complete_after_victory ? "CampaignCompleteMenu" : "MapMenu");
}

// [SECTION] reports from the combatants

void BattleController::add_enemy_score(const std::string& score_key, int amount, engine::Vec2 popup_position) {
    // The pointer refers to this call's own copy of the position and is valid only until the call
    // returns, so it must not be stored.
    stats.add_enemy_score(score_key, amount, &popup_position);
}
void BattleController::register_enemy_spawn(const std::string& score_key) {
    stats.register_enemy_spawn(score_key);
    // The score key also tells the kind of enemy. These two kinds raise a hint besides being
    // counted; any other key is only counted.
    if (score_key == "paratrooper") hints.notice(BattleHint::paratrooper);
    else if (score_key == "bomber_bomb") hints.notice(BattleHint::bomb);
}
// These forwarders let turret, shots and enemies report to the battle alone, without knowing which
// helper does the work.
void BattleController::register_shot_fired() { stats.register_shot_fired(); }
void BattleController::register_shot_hit() { stats.register_shot_hit(); }
void BattleController::register_shot_missed() { stats.register_shot_missed(); }
void BattleController::flash_damage_vignette(double strength) { feedback.flash_damage_vignette(strength); }
void BattleController::play_camera_shake(double duration, double strength) {
    feedback.play_camera_shake(duration, strength);
}
void BattleController::request_haptic(const std::string& kind) { feedback.request_haptic(kind); }

}  // namespace skyrend
