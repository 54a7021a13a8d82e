#pragma once
// The battle: the root of the scene `Main`. It runs the opening countdown, the location timer,
// the retreat, the end in victory or defeat and the pause menu, and owns the battle's helpers:
//
//   spawning   aircraft types, pace and difficulty            (battle_spawner.h)
//   stats      statistics, points and hit streaks              (battle_stats.h)
//   summary    victory bonuses, the result overlay and record  (battle_summary.h)
//   feedback   HUD texts, countdown, beeps, vignette, shake    (battle_feedback.h)
//   touch      on-screen controls and the overlay buttons      (battle_touch.h)
//
// Combatants reach it as the current scene's root through BattleEvents.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/signal.h"
#include "engine/core/node2d.h"
#include "engine/core/weak_ref.h"
#include "game/systems/battle_events.h"
#include "game/systems/config_overrides.h"
#include "game/systems/controls_screen.h"
#include "game/systems/difficulty.h"
#include "game/systems/how_to_play.h"
#include "game/battle/battle_feedback.h"
#include "game/battle/battle_hints.h"
#include "game/battle/battle_spawner.h"
#include "game/battle/battle_stats.h"
#include "game/battle/battle_summary.h"
#include "game/battle/battle_touch.h"

namespace engine {
class Button;
class Slider;
class CanvasLayer;
class Label;
class Panel;
class Sprite;
}  // namespace engine

namespace skyrend {

class BattleController : public engine::Node2D, public BattleEvents {
public:
    BattleController();
    ~BattleController() override;

    // --- the scene's named objects (found in _ready; any may be missing) ----------------
    engine::Sprite* background = nullptr;
    engine::Node2D* aircraft_container = nullptr;
    engine::Node2D* paratrooper_container = nullptr;
    engine::Node2D* turret = nullptr;
    engine::CanvasLayer* hud = nullptr;
    engine::Label* score_label = nullptr;
    engine::Label* location_name_label = nullptr;
    engine::Label* timer_label = nullptr;
    engine::Label* high_score_label = nullptr;
    engine::Label* total_score_label = nullptr;
    engine::Label* landed_left_label = nullptr;
    engine::Label* landed_right_label = nullptr;
    engine::CanvasLayer* overlay = nullptr;
    engine::Panel* overlay_panel = nullptr;
    engine::Label* game_over_label = nullptr;
    engine::Label* score_summary_label = nullptr;
    engine::Label* restart_label = nullptr;
    engine::Button* restart_button = nullptr;
    engine::Button* main_menu_button = nullptr;
    engine::Button* continue_button = nullptr;
    engine::Button* exit_button = nullptr;
    engine::CanvasLayer* pause_overlay = nullptr;
    engine::Panel* pause_panel = nullptr;
    engine::Label* pause_title_label = nullptr;
    engine::Button* pause_continue_button = nullptr;
    engine::Button* pause_main_menu_button = nullptr;
    engine::Button* pause_exit_button = nullptr;
    engine::Button* pause_restart_button = nullptr;
    engine::Button* pause_how_to_play_button = nullptr;
    engine::Button* pause_controls_button = nullptr;
    engine::Button* pause_options_button = nullptr;
    /// The pause menu's OPTIONS: MUSIC and SFX sliders, SCREEN SHAKE, REDUCED FLASHING, HINTS, BACK.
    engine::CanvasLayer* pause_options_overlay = nullptr;
    engine::Slider* pause_music_slider = nullptr;
    engine::Slider* pause_sfx_slider = nullptr;
    engine::Label* pause_music_label = nullptr;
    engine::Label* pause_sfx_label = nullptr;
    engine::Button* pause_shake_button = nullptr;
    engine::Button* pause_flashing_button = nullptr;
    engine::Button* pause_hints_button = nullptr;
    engine::Button* pause_options_back_button = nullptr;
    /// "QUIT TO DESKTOP?" with YES and NO, over the pause menu or a result (NO focused).
    engine::CanvasLayer* quit_confirm_overlay = nullptr;
    engine::Button* quit_confirm_yes_button = nullptr;
    engine::Button* quit_confirm_no_button = nullptr;

    // --- state --------------------------------------------------------------------------
    bool countdown_active = false;        ///< the countdown or a banner is on screen
    bool paused_by_menu = false;          ///< the pause menu is open
    bool quit_confirm_open = false;       ///< "QUIT TO DESKTOP?" is asked
    bool pause_options_open = false;      ///< the pause menu's OPTIONS show
    bool game_over = false;               ///< won or lost; never cleared
    bool victory = false;                 ///< the battle was won (set with game_over)
    /// A recorded battle played back: it stores no score, queues no record and frees nothing.
    bool watching_replay = false;
    /// False for a battle fought on its own terms (the daily challenge): it stores no location
    /// score, queues no campaign record, frees nothing, and CONTINUE leads to the main menu.
    bool counts_for_campaign = true;
    /// Emitted once, the moment the battle is won or lost (score final, before the banner).
    engine::Signal<> battle_ended;
    /// Emitted once the result overlay shows (its labels filled).
    engine::Signal<> result_shown;
    /// The main menu's attract demo: the autopilot plays it, and like a replay it keeps nothing.
    bool demo_battle = false;
    /// A battle of the player's own: its scores, progress, hints and rules-seen mark are kept
    /// (false for a replay watched or a demo).
    bool keeps_progress() const { return !watching_replay && !demo_battle; }
    bool spawning_enabled = true;         ///< the spawn clock runs
    bool victory_pending_clear = false;   ///< time is up; waiting for a clear field
    bool campaign_complete_after_victory = false;
    /// Tree time (seconds) the result overlay appeared; its buttons ignore activation for
    /// RESULT_OVERLAY_GUARD_SECONDS after it, so a held key or a tap meant for the battle cannot
    /// skip the summary or restart. Negative while no result shows.
    double result_overlay_shown_at = -1.0;
    static constexpr double RESULT_OVERLAY_GUARD_SECONDS = 0.4;
    double location_duration_seconds = 180.0;  ///< configured battle length, s
    double location_time_remaining = 180.0;    ///< never below 0, s
    double spawn_cooldown = 0.0;               ///< to the next aircraft, s
    double config_poll_interval = 0.5;         ///< period of the game.ini poll, s
    double config_poll_cooldown = 0.0;         ///< to the next poll, s
    bool debug_toggle_pressed = false;         ///< F3 was held in the last frame
    int current_location = 1;
    /// What the battle is fought at; RELAXED keeps its bests apart and sends nothing online.
    Difficulty difficulty = Difficulty::normal;
    /// The difficulty's game.ini overrides, in force while this battle lives (set by its builder).
    std::unique_ptr<ScopedConfigOverrides> difficulty_overrides;
    engine::Rng rng;                           ///< spawning and camera shake

    // --- helpers ------------------------------------------------------------------------
    BattleSpawner spawning;
    BattleStats stats;
    BattleSummary summary;
    BattleFeedback feedback;
    BattleTouch touch;
    BattleHints hints;
    /// HOW TO PLAY over the battle (before a new game's first fight, and from the pause menu);
    /// the battle waits while it shows.
    HelpOverlay* help = nullptr;
    /// CONTROLS from the pause menu, where keys are rebound; the battle waits while it shows.
    ControlsScreen* controls = nullptr;
    /// The help shows before the countdown: closing it starts the battle.
    bool help_before_battle = false;
    /// This battle opened on HOW TO PLAY (kept after it closes: its replay says so).
    bool opened_with_rules = false;
    /// Watching a replay of a battle that opened on HOW TO PLAY: it opens on it too and waits
    /// the same frames for the recorded key that sent it away, marking nothing seen. Set before
    /// the battle enters the tree.
    bool replay_opens_with_rules = false;

    // --- what the combatants call -------------------------------------------------------
    void on_turret_destroyed() override;
    void add_enemy_score(const std::string& score_key, int amount, engine::Vec2 popup_position) override;
    void register_enemy_spawn(const std::string& score_key) override;
    void register_shot_fired() override;
    void register_shot_hit() override;
    void register_shot_missed() override;
    void flash_damage_vignette(double strength = -1.0) override;
    void play_camera_shake(double duration = 0.2, double strength = 10.0) override;
    void request_haptic(const std::string& kind) override;

    // --- the battle's own steps (public for the capture tools and tests) ----------------
    void _ready() override;
    void _process(double dt) override;
    void _start_level_countdown();
    engine::Routine _run_level_countdown();
    void _begin_level();
    void _update_debug_toggle();
    void _update_config_hot_reload(double dt);
    void _refresh_runtime_balance();
    void _update_location_timer(double dt);
    void _start_retreat_phase();
    /// No aircraft left and no paratrooper falling or running off.
    bool _is_field_clear() const;
    void _check_victory_clear();
    engine::Routine _trigger_victory();
    engine::Routine _trigger_game_over();
    /// At a defeat: landed paratroopers stop firing and enemy shots in flight are removed.
    void _cease_enemy_fire();
    /// The result's RESTART names the restart key of the device in use: "RESTART (R)".
    void _label_restart_button();
    /// One countdown step with a text and beep; ends after `seconds`. Font size 96 unless given.
    engine::Routine _show_result_announcement(std::string text, double beep_hz, double seconds,
                                              int font_size = 96);
    void _open_pause_menu();
    /// OPTIONS on the pause menu: the settings over it, MUSIC focused; BACK (Escape, B) returns.
    void _open_pause_options();
    void _close_pause_options();
    /// The options' texts from the options service ("MUSIC 80%", "SCREEN SHAKE: HALF" …).
    void _refresh_pause_options();
    /// Opens the help page over the pause menu, for the device in use.
    void _open_help(HelpPage page);
    /// Opens CONTROLS over the pause menu.
    void _open_controls();
    /// HOW TO PLAY or CONTROLS closed: the battle starts, or the focus goes back to the pause menu.
    void _on_help_closed();
    /// The window went away (focus lost, minimised): a battle in play opens its pause menu.
    void _input(engine::InputEvent& event) override;
    engine::Routine _close_pause_menu();
    void _on_main_menu_pressed();
    /// "EXIT" on the pause menu or a result: asks "QUIT TO DESKTOP?" with NO focused.
    void _ask_quit_to_desktop();
    /// "NO" (or Escape, B): the question goes and the focus returns to the EXIT that asked it.
    void _close_quit_confirm();
    /// "YES": quits.
    void _on_exit_pressed();
    /// Every button of the pause menu, the result and the quit question.
    std::vector<engine::Button*> _overlay_buttons() const;
    void _on_restart_pressed();
    void _on_continue_pressed();
    void _load_location_background();
    void _set_gameplay_nodes_pausable();
    void _set_world_paused(bool paused);

    /// The location's name in upper case (for banners).
    std::string _location_banner_name() const;

private:
    engine::WeakRef<engine::Button> _quit_asked_from;
    engine::WeakRef<engine::Button> _help_opened_from;
    bool _help_just_closed = false;  ///< the press that closed the help does nothing more
    void _find_scene_objects();
    void _connect_buttons();
};

/// "%s" in `pattern` replaced by `value` (the first one); the pattern alone when it has none.
std::string format_banner(const std::string& pattern, const std::string& value);

}  // namespace skyrend
