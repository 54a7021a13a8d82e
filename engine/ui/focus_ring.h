#pragma once
// The focus look's node: on a screen layer above every other (and under tool tips), it draws the
// UI's focus look around the focused control while the focus is shown. The UI (`Gui`) creates
// it when a look is set; screens never draw their own.
#include "engine/core/node2d.h"

namespace engine {

class Gui;

class FocusRing : public Node2D {
public:
    explicit FocusRing(const Gui& gui) : Node2D("FocusRing"), gui_(gui) {}
    void _draw(Canvas& canvas) override;

private:
    const Gui& gui_;
};

/// The screen layer the focus look draws on: above the game's overlays, below tool tips.
inline constexpr int FOCUS_RING_LAYER = 1000;

}  // namespace engine
