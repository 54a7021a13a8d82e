/*
 * Adds up frame time while the menu's main buttons are at rest and asks for a demo once the sum
 * reaches a delay read in _ready(). Losing that rest, or an input event arriving here, sets the
 * sum back to zero.
 */
#include "game/attract/menu_idle_timer.h"

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "game/attract/attract_demo.h"
#include "game/ui/main_menu.h"

namespace skyrend {

MenuIdleTimer::MenuIdleTimer() : engine::Node("MenuIdleTimer") {}

void MenuIdleTimer::_ready() { delay_ = AttractDemo::idle_seconds(); }

bool MenuIdleTimer::_menu_at_rest() const {
    const auto* menu = dynamic_cast<const MainMenu*>(parent());
    if (!menu || !menu->_main_buttons_at_rest()) return false;
    // A minimised game plays no demo to nobody.
    const engine::Application* app = engine::Application::current();
    return !app || app->window_visible();
}

void MenuIdleTimer::_process(double dt) {
    if (delay_ <= 0.0 || !_menu_at_rest()) {
        idle_ = 0.0;
        return;
    }
    idle_ += dt;
    if (idle_ < delay_) return;
    // Cleared before the call, so a refused start is tried again only after another full delay.
    idle_ = 0.0;
    if (engine::SceneTree* t = tree()) AttractDemo::start(*t);
}

void MenuIdleTimer::_input(engine::InputEvent&) { idle_ = 0.0; }

}  // namespace skyrend
