/*
 * Assembles a complete battle as a node tree: the controller at the root, then background,
 * containers, turret, HUD and four overlay layers. The builders create and place named children
 * that other code finds by name, so renaming one breaks that lookup. Settings that affect a battle
 * are put in place before the controller is constructed, and the replay, demo and daily hooks are
 * attached once the tree is complete. Layer numbers order the screens: HUD 1, result 10, pause 11,
 * quit question 12, pause options 13.
 */
#include "game/scenes/battle_scene.h"

#include <string>
#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/slider.h"
#include "game/attract/attract_demo.h"
#include "game/battle/battle_controller.h"
#include "game/daily/daily_challenge.h"
#include "game/replay/replay_session.h"
#include "game/systems/menu_layout.h"

namespace skyrend {

namespace {
using engine::Rect2;
using engine::Vec2;

// Layout of the HUD and the overlays, 1280 × 720.
constexpr double SCREEN_W = 1280.0;
constexpr double SCREEN_H = 720.0;
constexpr Vec2 TURRET_POSITION{640.0, 646.0};
constexpr Rect2 OVERLAY_PANEL{{230.0, 70.0}, {820.0, 580.0}};
// On a phone the pause menu's seven buttons stand in two columns, finger-sized.
constexpr ByLayout<Rect2> PAUSE_PANEL{.desktop = {{440.0, 70.0}, {400.0, 580.0}}, .phone = {{340.0, 60.0}, {600.0, 500.0}}};
// Seven in one column on the desktop; four and three on a phone.
constexpr ByLayout<int> PAUSE_BUTTONS_PER_COLUMN{.desktop = 7, .phone = 4};
// Measured from one button's top to the next: on the desktop 66 leaves 10 between buttons 56 high.
constexpr ByLayout<double> PAUSE_BUTTON_STEP{.desktop = 66.0, .phone = 96.0};
constexpr double PAUSE_COLUMN_GAP = 24.0;
// The pause options: on a phone the volumes on the left, the buttons on the right.
constexpr ByLayout<Rect2> PAUSE_OPTIONS_PANEL{.desktop = {{420.0, 60.0}, {440.0, 600.0}},
                                              .phone = {{190.0, 90.0}, {900.0, 520.0}}};
constexpr ByLayout<double> PAUSE_VOLUME_LABEL_HEIGHT{.desktop = 30.0, .phone = 40.0};
constexpr ByLayout<double> QUIT_CONFIRM_BOTTOM_MARGIN{.desktop = 36.0, .phone = 28.0};
// On a phone the question covers the whole pause menu: no button of it shows under YES or NO.
constexpr ByLayout<Rect2> QUIT_CONFIRM_PANEL{.desktop = {{400.0, 240.0}, {480.0, 240.0}},
                                             .phone = {{340.0, 60.0}, {600.0, 500.0}}};
constexpr Vec2 DESKTOP_BUTTON_SIZE{240.0, 56.0};
/// An overlay button's size: the desktop's, finger-sized on a phone.
Vec2 button_size() { return MenuLayout::target_size(DESKTOP_BUTTON_SIZE); }
/// Laid over the battlefield and the HUD behind an overlay's panel, so neither shows through it.
constexpr engine::Color OVERLAY_DIM{0.02, 0.02, 0.05, 0.62};

/// The first child of an overlay layer: the whole screen, dimmed.
void add_dim(engine::Node& overlay) {
    auto& dim = overlay.create_child<engine::ColorRect>("Dim");
    dim.set_size({SCREEN_W, SCREEN_H});
    dim.set_color(OVERLAY_DIM);
}

engine::Label& add_label(engine::Node& parent, const char* name, Rect2 rect, engine::HAlign h,
                         engine::VAlign v = engine::VAlign::center) {
    auto& label = parent.create_child<engine::Label>(name);
    label.set_rect(rect);
    label.set_align(h, v);
    // Labels let the pointer through, so one that lies over a control does not take its clicks.
    label.set_pointer_filter(engine::PointerFilter::ignore);
    return label;
}

engine::Button& add_button(engine::Node& parent, const char* name, const char* caption, Vec2 position) {
    auto& button = parent.create_child<engine::Button>(name);
    button.set_text(caption);
    button.set_rect({position, button_size()});
    button.set_focus_mode(engine::FocusMode::all);
    return button;
}

// Both side columns keep a 24-pixel margin: the right one starts at 1280 - 384 = 896 and, being
// 360 wide, ends at 1256. The labels are created without text.
void build_hud(engine::Node& battle) {
    auto& hud = battle.create_child<engine::CanvasLayer>("Hud", 1);
    add_label(hud, "ScoreLabel", {{24, 14}, {360, 30}}, engine::HAlign::left);
    add_label(hud, "LocationNameLabel", {{340, 4}, {600, 38}}, engine::HAlign::center);
    add_label(hud, "TimerLabel", {{540, 42}, {200, 40}}, engine::HAlign::center);
    add_label(hud, "HighScoreLabel", {{SCREEN_W - 384, 14}, {360, 30}}, engine::HAlign::right);
    add_label(hud, "TotalScoreLabel", {{SCREEN_W - 384, 44}, {360, 30}}, engine::HAlign::right);
    add_label(hud, "LandedLeftLabel", {{24, SCREEN_H - 44}, {360, 30}}, engine::HAlign::left);
    add_label(hud, "LandedRightLabel", {{SCREEN_W - 384, SCREEN_H - 44}, {360, 30}}, engine::HAlign::right);
}

// Builds the result screen. RestartButton and ContinueButton get the same rectangle, so code that
// shows one has to hide the other.
void build_overlay(engine::Node& battle) {
    auto& overlay = battle.create_child<engine::CanvasLayer>("Overlay", 10);
    add_dim(overlay);
    auto& panel = overlay.create_child<engine::Panel>("Panel");
    panel.set_rect(OVERLAY_PANEL);
    const double x = OVERLAY_PANEL.position.x, y = OVERLAY_PANEL.position.y, w = OVERLAY_PANEL.size.x;
    add_label(overlay, "GameOverLabel", {{x, y + 24}, {w, 60}}, engine::HAlign::center);
    auto& summary = add_label(overlay, "ScoreSummaryLabel", {{x + 40, y + 110}, {w - 80, 260}}, engine::HAlign::center,
                              engine::VAlign::top);
    summary.set_autowrap(true);
    add_label(overlay, "RestartLabel", {{x, y + 390}, {w, 30}}, engine::HAlign::center).set_text("Hold R to restart");
    const Vec2 size = button_size();
    // The row is placed from the panel's bottom edge, so taller phone buttons grow upwards. On the
    // desktop it is 70 + 580 - 56 - 28 = 566.
    const double row_y = y + OVERLAY_PANEL.size.y - size.y - 28;
    add_button(overlay, "RestartButton", "RESTART (R)", {x + 40, row_y});
    add_button(overlay, "MainMenuButton", "MAIN MENU", {x + (w - size.x) / 2, row_y});
    add_button(overlay, "ContinueButton", "CONTINUE", {x + 40, row_y});
    add_button(overlay, "ExitButton", "EXIT", {x + w - 40 - size.x, row_y});
    // Above the row: the battle just fought, played back (shown once its replay is kept).
    add_button(overlay, "WatchReplayButton", "WATCH REPLAY", {x + (w - size.x) / 2, row_y - size.y - 14})
        .set_visible(false);
}

void build_pause_overlay(engine::Node& battle) {
    auto& pause = battle.create_child<engine::CanvasLayer>("PauseOverlay", 11);
    add_dim(pause);
    auto& panel = pause.create_child<engine::Panel>("Panel");
    const Rect2 box = PAUSE_PANEL();
    panel.set_rect(box);
    const double x = box.position.x, y = box.position.y, w = box.size.x;
    add_label(pause, "PauseTitleLabel", {{x, y + 20}, {w, 60}}, engine::HAlign::center).set_text("PAUSED");
    const Vec2 size = button_size();
    const int per_column = PAUSE_BUTTONS_PER_COLUMN();
    // Division rounded up: (7 + 6) / 7 = 1 column on the desktop, (7 + 3) / 4 = 2 on a phone. The
    // 7 is the number of entries in the list below and has to change with it.
    const int columns = (7 + per_column - 1) / per_column;
    // Centres the columns and the gaps between them as one block: on the desktop 440 + (400 - 240)
    // / 2 = 520.
    const double first_x = x + (w - columns * size.x - (columns - 1) * PAUSE_COLUMN_GAP) / 2;
    int index = 0;
    for (const auto& [name, caption] : {std::pair{"ContinueButton", "CONTINUE"}, {"RestartButton", "RESTART"},
                                        {"OptionsButton", "OPTIONS"}, {"HowToPlayButton", "HOW TO PLAY"},
                                        {"ControlsButton", "CONTROLS"},
                                        {"MainMenuButton", "MAIN MENU"}, {"ExitButton", "EXIT"}}) {
        // Fills a column from the top before starting the next: on a phone index 5, MAIN MENU,
        // gives column 1, row 1.
        const int column = index / per_column, row = index % per_column;
        add_button(pause, name, caption, {first_x + column * (size.x + PAUSE_COLUMN_GAP), y + 96 + row * PAUSE_BUTTON_STEP()});
        ++index;
    }
}

/// The pause menu's options: the volumes and the settings that matter in a battle.
void build_pause_options(engine::Node& battle) {
    auto& layer = battle.create_child<engine::CanvasLayer>("PauseOptionsOverlay", 13);
    add_dim(layer);
    auto& panel = layer.create_child<engine::Panel>("Panel");
    const Rect2 box = PAUSE_OPTIONS_PANEL();
    panel.set_rect(box);
    const double x = box.position.x, y = box.position.y, w = box.size.x;
    add_label(layer, "TitleLabel", {{x, y + 16}, {w, 50}}, engine::HAlign::center).set_text("OPTIONS");
    const bool two_columns = MenuLayout::is_phone();
    // On a phone the 120 is three margins of 40, left, middle and right, which leaves two columns
    // of (900 - 120) / 2 = 390. On the desktop the two side margins leave 440 - 80 = 360.
    const double column_w = two_columns ? (w - 120) / 2 : w - 80;
    const double label_h = PAUSE_VOLUME_LABEL_HEIGHT(), slider_h = MenuLayout::target_size({0.0, 26.0}).y;
    double row = y + 76;
    for (const char* name : {"Music", "Sfx"}) {
        add_label(layer, (std::string(name) + "Label").c_str(), {{x + 40, row}, {column_w, label_h}}, engine::HAlign::center);
        auto& slider = layer.create_child<engine::Slider>(std::string(name) + "Slider", 0.0, 100.0, 5.0);
        slider.set_rect({{x + 40, row + label_h + 4}, {column_w, slider_h}});
        slider.set_focus_mode(engine::FocusMode::all);
        // Label, 4 between, slider, then 16 before the next pair: 30 + 4 + 26 + 16 = 76 on the
        // desktop, so the buttons below start at 136 + 2 * 76 = 288.
        row += label_h + 4 + slider_h + 16;
    }
    const double buttons_x = two_columns ? x + 80 + column_w : x + 40;
    // The right column starts level with the first volume; on the desktop the row carries on below
    // the sliders.
    if (two_columns) row = y + 76;
    for (const char* name : {"ShakeButton", "FlashingButton", "HintsButton", "BackButton"}) {
        // The captions are left empty here, BackButton's too. The buttons are resized from the
        // standard width to that of the column.
        add_button(layer, name, "", {buttons_x, row}).set_size({column_w, button_size().y});
        row += button_size().y + 14;
    }
}

/// Asked before the battle or its result quits the game: NO has the focus.
void build_quit_confirm(engine::Node& battle) {
    // Layer 12 lies above both the result (10) and the pause menu (11), so the question covers
    // whichever one is showing.
    auto& confirm = battle.create_child<engine::CanvasLayer>("QuitConfirmOverlay", 12);
    add_dim(confirm);
    auto& panel = confirm.create_child<engine::Panel>("Panel");
    const Rect2 box = QUIT_CONFIRM_PANEL();
    panel.set_rect(box);
    const double x = box.position.x, y = box.position.y, w = box.size.x;
    add_label(confirm, "QuestionLabel", {{x, y + 30}, {w, 70}}, engine::HAlign::center).set_text("QUIT TO DESKTOP?");
    const double row_y = y + box.size.y - button_size().y - QUIT_CONFIRM_BOTTOM_MARGIN();
    // Three equal gaps, outside and between: on the desktop (480 - 72) / 2 = 204, so YES spans 424
    // to 628 and NO 652 to 856.
    const double gap = 24.0, bw = (w - 3 * gap) / 2.0;
    add_button(confirm, "YesButton", "YES", {x + gap, row_y}).set_size({bw, button_size().y});
    add_button(confirm, "NoButton", "NO", {x + 2 * gap + bw, row_y}).set_size({bw, button_size().y});
}
}  // namespace

std::unique_ptr<engine::Node> make_battle_scene(bool daily) {
    // The day's rules first (or none), then the seed: the battle and everything it makes draw
    // from the battle's own seed, which its replay keeps (or, watching one, the replay's).
    DailyChallenge::prepare_battle(daily);
    ReplaySession::prepare_battle();
    // The difficulty's overrides come before anything of the battle reads game.ini.
    // The day's battle is the same for everyone: always NORMAL.
    const Difficulty difficulty = daily ? Difficulty::normal : ReplaySession::next_battle_difficulty();
    auto overrides = std::make_unique<ScopedConfigOverrides>(DIFFICULTY_OVERRIDE_LAYER,
                                                             difficulty_override_sections(difficulty));
    auto battle = std::make_unique<BattleController>();
    battle->difficulty = difficulty;
    // The battle takes ownership, so the scoped overrides live on with it; held by the local
    // pointer alone they would be destroyed when this function returns.
    battle->difficulty_overrides = std::move(overrides);
    auto& background = battle->create_child<engine::Sprite>("Background");
    // Uncentred, the sprite is placed by its top-left corner, and the low z index puts it behind
    // the rest of the battle.
    background.set_centered(false);
    background.set_z_index(-100);

    battle->create_child<engine::Node2D>("AircraftContainer");
    battle->create_child<engine::Node2D>("ParatrooperContainer");
    std::unique_ptr<engine::Node> turret = engine::SceneTree::instantiate("scenes/player/Turret");
    // When the turret scene gives nothing, a bare node takes its place and name, so a lookup of
    // Turret still finds a node.
    if (!turret) turret = std::make_unique<engine::Node2D>();
    turret->set_name("Turret");
    if (auto* t = dynamic_cast<engine::Node2D*>(turret.get())) t->set_position(TURRET_POSITION);
    battle->add_child_node(std::move(turret));

    build_hud(*battle);
    build_overlay(*battle);
    build_pause_overlay(*battle);
    build_quit_confirm(*battle);
    build_pause_options(*battle);
    // The attach calls come last because they are handed the finished battle, with its overlays
    // and turret already in it.
    ReplaySession::attach(*battle);
    AttractDemo::attach(*battle);  // the main menu's demo, when it opened this battle
    DailyChallenge::attach(*battle);
    return battle;
}

void register_battle_scene() {
    // The lambda runs at instantiation, not here, so each new battle goes through the preparation
    // steps again.
    engine::SceneTree::register_scene("Main", [] { return make_battle_scene(false); });
    engine::SceneTree::register_scene(DailyChallenge::SCENE_NAME, [] { return make_battle_scene(true); });
}

}  // namespace skyrend
