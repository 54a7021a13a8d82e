#include "game/scenes/battle_scene.h"

#include "engine/core/scene_tree.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/battle/battle_controller.h"
#include "game/replay/replay_session.h"

namespace skyrend {

namespace {
using engine::Rect2;
using engine::Vec2;

// Layout of the HUD and the overlays, 1280 × 720.
constexpr double SCREEN_W = 1280.0;
constexpr double SCREEN_H = 720.0;
constexpr Vec2 TURRET_POSITION{640.0, 646.0};
constexpr Rect2 OVERLAY_PANEL{{230.0, 70.0}, {820.0, 580.0}};
constexpr Rect2 PAUSE_PANEL{{440.0, 180.0}, {400.0, 360.0}};
constexpr Vec2 BUTTON_SIZE{240.0, 56.0};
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
    label.set_pointer_filter(engine::PointerFilter::ignore);
    return label;
}

engine::Button& add_button(engine::Node& parent, const char* name, const char* caption, Vec2 position) {
    auto& button = parent.create_child<engine::Button>(name);
    button.set_text(caption);
    button.set_rect({position, BUTTON_SIZE});
    button.set_focus_mode(engine::FocusMode::all);
    return button;
}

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
    const double row_y = y + OVERLAY_PANEL.size.y - BUTTON_SIZE.y - 28;
    add_button(overlay, "RestartButton", "RESTART", {x + 40, row_y});
    add_button(overlay, "MainMenuButton", "MAIN MENU", {x + (w - BUTTON_SIZE.x) / 2, row_y});
    add_button(overlay, "ContinueButton", "CONTINUE", {x + 40, row_y});
    add_button(overlay, "ExitButton", "EXIT", {x + w - 40 - BUTTON_SIZE.x, row_y});
    // Above the row: the battle just fought, played back (shown once its replay is kept).
    add_button(overlay, "WatchReplayButton", "WATCH REPLAY", {x + (w - BUTTON_SIZE.x) / 2, row_y - BUTTON_SIZE.y - 14})
        .set_visible(false);
}

void build_pause_overlay(engine::Node& battle) {
    auto& pause = battle.create_child<engine::CanvasLayer>("PauseOverlay", 11);
    add_dim(pause);
    auto& panel = pause.create_child<engine::Panel>("Panel");
    panel.set_rect(PAUSE_PANEL);
    const double x = PAUSE_PANEL.position.x, y = PAUSE_PANEL.position.y, w = PAUSE_PANEL.size.x;
    add_label(pause, "PauseTitleLabel", {{x, y + 20}, {w, 60}}, engine::HAlign::center).set_text("PAUSED");
    const double bx = x + (w - BUTTON_SIZE.x) / 2;
    add_button(pause, "ContinueButton", "CONTINUE", {bx, y + 110});
    add_button(pause, "MainMenuButton", "MAIN MENU", {bx, y + 186});
    add_button(pause, "ExitButton", "EXIT", {bx, y + 262});
}
}  // namespace

std::unique_ptr<engine::Node> make_battle_scene() {
    // Seeded first: the battle and everything it makes draw from the battle's own seed, which
    // its replay keeps (or, watching one, the replay's).
    ReplaySession::prepare_battle();
    auto battle = std::make_unique<BattleController>();
    auto& background = battle->create_child<engine::Sprite>("Background");
    background.set_centered(false);
    background.set_z_index(-100);

    battle->create_child<engine::Node2D>("AircraftContainer");
    battle->create_child<engine::Node2D>("ParatrooperContainer");
    std::unique_ptr<engine::Node> turret = engine::SceneTree::instantiate("scenes/player/Turret");
    if (!turret) turret = std::make_unique<engine::Node2D>();
    turret->set_name("Turret");
    if (auto* t = dynamic_cast<engine::Node2D*>(turret.get())) t->set_position(TURRET_POSITION);
    battle->add_child_node(std::move(turret));

    build_hud(*battle);
    build_overlay(*battle);
    build_pause_overlay(*battle);
    ReplaySession::attach(*battle);
    return battle;
}

void register_battle_scene() { engine::SceneTree::register_scene("Main", [] { return make_battle_scene(); }); }

}  // namespace skyrend
