/*
 * Walks a fixed table of shots, and for each one loads a fresh screen, lets it settle, stages it
 * with an optional action, settles again and saves a PNG. The session does the switching, stepping
 * and writing, while this code supplies the scene names, the staging and the file paths. Errors
 * are logged per shot and condensed into one exit code for the run.
 */
#include "app/capture/menu_capture.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/battle/battle_controller.h"
#include "game/ui/main_menu.h"
#include "game/ui/map_menu.h"

namespace skyrend::capture {

namespace {
// These are frame counts, so their length follows the session's step. At 1/60 s, 10 frames last
// about 0.17 s, 4 about 0.07 s and 150 last 2.5 s.
constexpr int SETTLE_AFTER_SWITCH = 10;
constexpr int SETTLE_AFTER_ACTION = 4;
constexpr int SETTLE_AFTER_DEFEAT = 150;  // the defeat banner ends and its overlay is up

constexpr const char* UPDATE_AVAILABLE_MESSAGE =
    "VERSION 0.3.0 IS AVAILABLE.\nYOU CAN CONTINUE PLAYING VERSION 0.2.0 OR DOWNLOAD THE LATEST BUILD.";
constexpr const char* UPDATE_REQUIRED_MESSAGE =
    "YOU ARE RUNNING VERSION 0.2.0.\nVERSION 0.3.0 OR NEWER IS REQUIRED.\nDOWNLOAD THE LATEST BUILD TO CONTINUE.";

// The actions receive the scene their shot's screen names (checked when it was loaded).
MainMenu& main_menu(engine::Node& scene) { return static_cast<MainMenu&>(scene); }
MapMenu& map_menu(engine::Node& scene) { return static_cast<MapMenu&>(scene); }
BattleController& battle(engine::Node& scene) { return static_cast<BattleController&>(scene); }

// Without a confirmation column nothing is switched, and the shot shows the menu as it stands.
void show_new_game_confirmation(engine::Node& scene, CaptureSession&) {
    MainMenu& menu = main_menu(scene);
    // The screen's own way to make one column the only one shown (it also fits the panel to it).
    if (menu.new_game_confirm_menu) menu._show_column(*menu.new_game_confirm_menu);
}

// Fills in the battle's figures before starting the game-over routine, so they are in place
// whenever the routine reads them.
void stage_defeat(engine::Node& scene, CaptureSession& session) {
    BattleController& b = battle(scene);
    b.stats.aircraft_destroyed = 14;
    b.stats.paratroopers_destroyed = 9;
    // Leaves 72 s played whatever the location's length: a duration of 180 s would leave 108 s
    // remaining.
    b.location_time_remaining = b.location_duration_seconds - 72.0;
    b.start_routine(b._trigger_game_over());
    // The action does its own long wait, and the caller's 4 frames come on top, making 154 frames
    // after the routine starts.
    session.settle(SETTLE_AFTER_DEFEAT);
}

constexpr int FULL_HD_WIDTH = 1920;
constexpr int FULL_HD_HEIGHT = 1080;

// Shots are taken in table order, and the second field becomes the file name. An entry without an
// action shows the screen as it opens, and a final `true` selects the 1920 × 1080 redraw instead
// of the window's frame.
constexpr MenuShot MENU_SHOTS[] = {
    {ShotScreen::main_menu, "01_main_menu"},
    {ShotScreen::main_menu, "02_options_menu", [](engine::Node& s, CaptureSession&) { main_menu(s)._on_options_pressed(); }},
    {ShotScreen::main_menu, "03_credits_menu", [](engine::Node& s, CaptureSession&) { main_menu(s)._on_credits_pressed(); }},
    {ShotScreen::main_menu, "04_player_name_menu",
     [](engine::Node& s, CaptureSession&) { main_menu(s)._show_player_name_dialog(); }},
    {ShotScreen::main_menu, "05_new_game_confirm_menu", show_new_game_confirmation},
    {ShotScreen::main_menu, "06_update_available_overlay",
     [](engine::Node& s, CaptureSession&) {
         main_menu(s)._show_version_notice_overlay("UPDATE AVAILABLE", UPDATE_AVAILABLE_MESSAGE,
                                                   std::string(DOWNLOAD_PAGE_URL));
     }},
    {ShotScreen::main_menu, "07_update_required_overlay",
     [](engine::Node& s, CaptureSession&) {
         main_menu(s)._show_version_blocking_overlay("UPDATE REQUIRED", UPDATE_REQUIRED_MESSAGE,
                                                     std::string(DOWNLOAD_PAGE_URL));
     }},
    {ShotScreen::map_menu, "08_map_menu"},
    {ShotScreen::map_menu, "09_location_popup", [](engine::Node& s, CaptureSession&) { map_menu(s)._show_location_popup(1); }},
    {ShotScreen::battle, "10_gameplay_hud"},
    {ShotScreen::battle, "11_gameplay_pause_menu", [](engine::Node& s, CaptureSession&) { battle(s)._open_pause_menu(); }},
    {ShotScreen::battle, "12_gameplay_game_over", stage_defeat},
    {ShotScreen::battle, "13_gameplay_victory",
     [](engine::Node& s, CaptureSession&) { battle(s).start_routine(battle(s)._trigger_victory()); }},
    {ShotScreen::main_menu, "14_main_menu_1920x1080",
     [](engine::Node& s, CaptureSession&) { main_menu(s).new_game_button->grab_focus(); }, true},
    {ShotScreen::map_menu, "15_location_popup_1920x1080",
     [](engine::Node& s, CaptureSession&) { map_menu(s)._show_location_popup(1); }, true},
};

// The shot's screen made current; null with the reason when it cannot be.
engine::Node* load_screen(CaptureSession& session, ShotScreen screen, CaptureError& error) {
    const std::string name(shot_scene_name(screen));
    // Each switch_to call returns a different LoadedScene type. The generic lambda reduces them
    // all to a plain node pointer and passes the error out through the reference.
    auto take = [&error](auto loaded) -> engine::Node* {
        error = loaded.error;
        return loaded.scene;
    };
    switch (screen) {
        case ShotScreen::main_menu: return take(session.switch_to<MainMenu>(name));
        case ShotScreen::map_menu: return take(session.switch_to<MapMenu>(name));
        case ShotScreen::battle: return take(session.switch_to<BattleController>(name));
    }
    // Reached only with a value outside the enumerators, since every case above returns.
    error = CaptureError::unknown_scene;
    return nullptr;
}
}  // namespace

// The names have to match those the scenes are registered under, or the switch fails with
// unknown_scene. The battle goes by "Main".
std::string_view shot_scene_name(ShotScreen screen) {
    switch (screen) {
        case ShotScreen::main_menu: return "MainMenu";
        case ShotScreen::map_menu: return "MapMenu";
        case ShotScreen::battle: return "Main";
    }
    return "";
}

// The span points at the static table, so it stays valid for the whole run.
std::span<const MenuShot> menu_shots() { return MENU_SHOTS; }

// The file name "01_main_menu" gives MENU_CAPTURE_DIR followed by "/01_main_menu.png".
std::string menu_shot_path(const MenuShot& shot) {
    return std::string(MENU_CAPTURE_DIR) + "/" + std::string(shot.file_name) + ".png";
}

// The action runs only on a screen that has loaded and is still current after settling. A loading
// problem returns scene_failed and a writing problem not_saved, which the caller treats
// differently.
ShotResult take_menu_shot(CaptureSession& session, const MenuShot& shot) {
    CaptureError error = CaptureError::none;
    engine::Node* scene = load_screen(session, shot.screen, error);
    if (!scene) {
        engine::log_error(error_line("Could not load scene %s: %d", shot_scene_name(shot.screen), error));
        return ShotResult::scene_failed;
    }
    session.settle(SETTLE_AFTER_SWITCH);
    // Switching discards the old scene, so `scene` may dangle here. The pointer is only compared,
    // and a mismatch returns before the action could use it.
    if (session.tree().current_scene() != scene) {  // the screen left by itself while settling
        engine::log_error(error_line("Could not load scene %s: %d", shot_scene_name(shot.screen),
                                     CaptureError::wrong_scene));
        return ShotResult::scene_failed;
    }
    if (shot.action) shot.action(*scene, session);
    // Runs for shots without an action too, so those are taken 14 frames after loading.
    session.settle(SETTLE_AFTER_ACTION);

    const std::string path = menu_shot_path(shot);
    const CaptureError saved = shot.full_hd ? session.save_full_screen(path, FULL_HD_WIDTH, FULL_HD_HEIGHT)
                                            : session.save(path);
    if (saved != CaptureError::none) {
        engine::log_error(error_line("Could not save screenshot %s: %d", path, saved));
        return ShotResult::not_saved;
    }
    engine::log_info("Saved " + path);
    return ShotResult::saved;
}

// A scene that fails to load ends the run at once, while a file that cannot be written only spoils
// the exit code. If the third of the 15 shots is not saved, the other 12 are still attempted and
// the result is 1. If its scene fails, those 12 are skipped and the earlier PNGs remain.
int run_menu_capture(CaptureSession& session) {
    bool all_saved = true;
    for (const MenuShot& shot : menu_shots()) {
        const ShotResult result = take_menu_shot(session, shot);
        if (result == ShotResult::scene_failed) return 1;
        if (result == ShotResult::not_saved) all_saved = false;
    }
    return all_saved ? 0 : 1;
}

}  // namespace skyrend::capture
