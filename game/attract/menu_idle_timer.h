#pragma once
// The main menu's idle timer: it counts the time the menu is left alone on its main buttons and,
// after [attract] demo_idle_seconds, starts the attract demo (attract_demo.h). Any input resets
// it; it does not run while the options, the credits, the name entry, the new-game question, a
// help page or a version overlay is open, nor while the window is minimised.
//
//   menu.create_child<MenuIdleTimer>();   // the main menu's scene builder adds it
#include "engine/core/node.h"

namespace skyrend {

class MenuIdleTimer : public engine::Node {
public:
    MenuIdleTimer();
    void _ready() override;
    void _process(double dt) override;
    void _input(engine::InputEvent& event) override;

    /// Seconds the menu has been left alone so far.
    double idle_seconds() const { return idle_; }
    /// The wait before the demo, s (0: never).
    double delay_seconds() const { return delay_; }

private:
    /// The main buttons show with nothing over them, in a window on screen.
    bool _menu_at_rest() const;

    double idle_ = 0.0;
    double delay_ = 0.0;
};

}  // namespace skyrend
