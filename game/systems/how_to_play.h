#pragma once
// The game's help page, HOW TO PLAY, and the overlay that shows it over any screen (the battle
// before a new game's first fight and from its pause menu, the main menu). CONTROLS, where keys
// are also rebound, is a screen of its own (controls_screen.h).
//
//   auto& help = parent.add_child(std::make_unique<HelpOverlay>());
//   help.open(HelpPage::how_to_play, tree.input().last_device());   // for the device in use
//   help.closed.connect(owner, [] { ... });                         // any fresh key, click, tap or button
//
// HOW TO PLAY tells the controls of one device and the rules a new player cannot guess (landed
// paratroopers shoot and cannot be stopped, bombs can be shot, what the bonuses ask for), the
// keys as the player has bound them.
#include <string>

#include "engine/core/input.h"
#include "engine/core/node2d.h"
#include "engine/core/signal.h"

namespace engine {
class Label;
class Panel;
}  // namespace engine

namespace skyrend {

/// The pages the overlay can show.
enum class HelpPage { how_to_play };

/// The campaign save's `[seen]` key of HOW TO PLAY before a new game's first battle.
inline constexpr const char* HOW_TO_PLAY_SEEN_KEY = "how_to_play";

/// The controls of one device, a line per action ("SPACE - FIRE").
std::string device_controls_text(engine::InputDevice device);
/// HOW TO PLAY's text for `device`: its controls, then the rules.
std::string how_to_play_text(engine::InputDevice device);
/// The page's title: "HOW TO PLAY".
std::string help_page_title(HelpPage page);

/// A screen layer above the battle's overlays and the menus: a dimmed screen, a panel with the
/// page's title and text, and "PRESS ANY KEY" under it. Hidden until opened; runs during the pause.
class HelpOverlay : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 40;
    HelpOverlay();

    /// Shows `page` (HOW TO PLAY explains `device`'s controls as bound).
    void open(HelpPage page, engine::InputDevice device);
    /// Hides it and emits `closed`; nothing when already hidden.
    void close();
    bool is_open() const { return visible(); }
    HelpPage page() const { return page_; }

    /// Emitted once each time it closes.
    engine::Signal<> closed;

    engine::Label* title_label = nullptr;
    engine::Label* body_label = nullptr;
    engine::Label* dismiss_label = nullptr;
    engine::Panel* panel = nullptr;

    /// A fresh key press, mouse button, touch or gamepad button closes it (and goes no further);
    /// repeats and releases of keys held from before do nothing.
    void _input(engine::InputEvent& event) override;

private:
    HelpPage page_ = HelpPage::how_to_play;
};

}  // namespace skyrend
