/*
 * Turns window events into replay commands and commands into the number of game steps the
 * application runs per display frame. `_ready` builds the tag and the bar and installs an event
 * filter; the filter maps each event through `replay_command_for`, hands real commands to `run`,
 * and swallows the event either way. `run` changes the speed or the pause and lets `_apply` carry
 * both to the labels and the application, while restart and exit go to the scene tree instead. The
 * destructor takes the filter and the step count back.
 */
#include "game/replay/replay_controls.h"

#include <array>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/render/color_rect.h"
#include "engine/ui/label.h"
#include "game/battle/battle_controller.h"
#include "game/replay/replay_session.h"

namespace skyrend {

namespace {
using engine::InputEventType;
using engine::Key;
using engine::Rect2;

constexpr int CONTROLS_LAYER = 30;  // above the battle's overlays, so a result never hides them
constexpr double BAR_Y = 672.0;
constexpr double BUTTON_H = 40.0;

struct BarButton {
    const char* name;
    const char* caption;
    ReplayCommand command;
    Rect2 rect;
};
// One table for both drawing and hit testing: `_ready` places the captions by these rectangles and
// `replay_command_for` looks up clicks in them, so a moved button stays clickable where it is
// seen.
const std::array<BarButton, 6> BAR = {{
    {"PauseButton", "PAUSE", ReplayCommand::toggle_pause, {{360, BAR_Y}, {120, BUTTON_H}}},
    {"Speed1Button", "1x", ReplayCommand::speed_1, {{490, BAR_Y}, {70, BUTTON_H}}},
    {"Speed2Button", "2x", ReplayCommand::speed_2, {{570, BAR_Y}, {70, BUTTON_H}}},
    {"Speed4Button", "4x", ReplayCommand::speed_4, {{650, BAR_Y}, {70, BUTTON_H}}},
    {"RestartButton", "RESTART", ReplayCommand::restart, {{730, BAR_Y}, {120, BUTTON_H}}},
    {"ExitButton", "EXIT", ReplayCommand::exit, {{860, BAR_Y}, {90, BUTTON_H}}},
}};

// Shared by all controls and kept between them, so it can be set before any exist and holds until
// it is set again.
std::string g_exit_scene;

// Left and top edges count, right and bottom do not: PAUSE spans x from 360 up to but not
// including 480, and 485 falls in the gap before 1x.
bool inside(const Rect2& r, engine::Vec2 p) {
    return p.x >= r.position.x && p.y >= r.position.y && p.x < r.position.x + r.size.x && p.y < r.position.y + r.size.y;
}
}  // namespace

ReplayCommand replay_command_for(const engine::InputEvent& e) {
    if (e.type == InputEventType::key) {
        // Releases and key repeats ask for nothing; otherwise holding Space would flip the pause
        // over and over.
        if (!e.pressed || e.echo) return ReplayCommand::none;
        switch (e.key) {
            case Key::space:
            case Key::pad_start:
            case Key::pad_a: return ReplayCommand::toggle_pause;
            case Key::left:
            case Key::pad_stick_left: return ReplayCommand::slower;
            case Key::right:
            case Key::pad_stick_right: return ReplayCommand::faster;
            case Key::r:
            case Key::up: return ReplayCommand::restart;
            case Key::escape:
            case Key::pad_b: return ReplayCommand::exit;
            default: return ReplayCommand::none;
        }
    }
    const bool click = e.type == InputEventType::pointer_button && e.pressed && e.button == 1;
    const bool tap = e.type == InputEventType::touch && e.pressed;
    if (!click && !tap) return ReplayCommand::none;
    for (const auto& b : BAR)
        if (inside(b.rect, e.position)) return b.command;
    return ReplayCommand::none;
}

ReplayControls::ReplayControls() : engine::CanvasLayer("ReplayControls", CONTROLS_LAYER) {
    set_process_mode(engine::ProcessMode::always);
}

// The filter holds `this`, so it must not outlive the controls. The step count goes back to 1
// because a replay left while paused or at 4x would otherwise leave the application at 0 or 4
// steps per frame.
ReplayControls::~ReplayControls() {
    if (auto* app = engine::Application::current()) {
        app->set_event_filter(nullptr);
        app->set_steps_per_frame(1);
    }
}

void ReplayControls::set_exit_scene(std::string scene) { g_exit_scene = std::move(scene); }

void ReplayControls::_ready() {
    auto label = [this](const char* name, Rect2 rect, int size, engine::Color colour, engine::HAlign align) -> engine::Label& {
        auto& l = create_child<engine::Label>(name);
        l.set_rect(rect);
        l.set_align(align, engine::VAlign::center);
        l.set_style({.size = size, .color = colour, .outline_size = 2});
        l.set_pointer_filter(engine::PointerFilter::ignore);
        return l;
    };
    const engine::Color gold{1.0, 0.82, 0.3, 1.0};
    label("ReplayTag", {{24, 80}, {200, 40}}, 34, gold, engine::HAlign::left).set_text("REPLAY");
    status_ = &label("ReplayStatus", {{24, 116}, {260, 28}}, 22, engine::Color::white(), engine::HAlign::left);
    for (const auto& b : BAR) {
        auto& back = create_child<engine::ColorRect>(std::string(b.name) + "Back");
        back.set_position(b.rect.position);
        back.set_size(b.rect.size);
        back.set_color({0.05, 0.06, 0.1, 0.72});
        auto& caption = label(b.name, b.rect, 22, engine::Color::white(), engine::HAlign::center);
        caption.set_text(b.caption);
        if (b.command == ReplayCommand::toggle_pause) pause_caption_ = &caption;
    }
    if (auto* app = engine::Application::current()) {
        app->set_event_filter([this](engine::InputEvent& e) { return _filter(e); });
    }
    // Comes last because it writes to the two labels kept above and gives the application its
    // first step count.
    _apply();
}

bool ReplayControls::_filter(engine::InputEvent& e) {
    const ReplayCommand command = replay_command_for(e);
    if (command != ReplayCommand::none) run(command);
    return true;  // the battle hears its recording only
}

void ReplayControls::run(ReplayCommand command) {
    constexpr std::array<int, 3> SPEEDS = {1, 2, 4};
    // Index of the current speed in SPEEDS. Slower and faster move one place and stop at the ends:
    // from 4x, slower gives 2x, and faster stays at 4x. Both leave a pause in place, while the 1x,
    // 2x and 4x commands also end it.
    std::size_t at = speed_ >= 4 ? 2 : (speed_ >= 2 ? 1 : 0);
    switch (command) {
        case ReplayCommand::none: return;
        case ReplayCommand::toggle_pause: paused_ = !paused_; break;
        case ReplayCommand::slower: speed_ = SPEEDS[at > 0 ? at - 1 : 0]; break;
        case ReplayCommand::faster: speed_ = SPEEDS[at < 2 ? at + 1 : 2]; break;
        case ReplayCommand::speed_1: speed_ = 1; paused_ = false; break;
        case ReplayCommand::speed_2: speed_ = 2; paused_ = false; break;
        case ReplayCommand::speed_4: speed_ = 4; paused_ = false; break;
        case ReplayCommand::restart:
            if (auto* t = tree()) t->reload_current_scene();  // the builder plays it from the start
            return;
        case ReplayCommand::exit: {
            auto* t = tree();
            // Watching ends even when the controls are in no tree; only the change of scene needs
            // one.
            ReplaySession::stop_watching();
            if (!t) return;
            if (g_exit_scene.empty()) t->quit();
            else t->change_scene(g_exit_scene);
            return;
        }
    }
    _apply();
}

// Must follow every change of `paused_` or `speed_`. The speed outlives a pause: pausing at 2x
// sets 0 steps, and resuming sets 2 again.
void ReplayControls::_apply() {
    if (status_) status_->set_text(paused_ ? "PAUSED" : std::to_string(speed_) + "x");
    if (pause_caption_) pause_caption_->set_text(paused_ ? "PLAY" : "PAUSE");
    if (auto* app = engine::Application::current()) app->set_steps_per_frame(steps_per_frame());
}

void add_replay_controls(BattleController& battle) { battle.create_child<ReplayControls>(); }

}  // namespace skyrend
