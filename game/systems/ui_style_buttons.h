#pragma once
// The shared button looks and the hover sound.
//
//   auto start = UiStyle::_make_menu_button("NEW GAME", [this] { _on_new_game_pressed(); });
//   column.add_child(std::move(start));                                // main menu, four looks
//   UiStyle::_apply_menu_button_theme(back_button, {280, 50}, 32);     // the map
//   UiStyle::_apply_button_theme(restart_button);                      // battle overlays
//
// A styled button draws its text in the UI font at 32 with these looks:
//
//   state     text      fill               border
//   normal    gold      COLOR_PANEL_SOLID  gold
//   hover     white     COLOR_PANEL_HOVER  white
//   pressed   orange    COLOR_PRESSED      orange
//   disabled  muted     COLOR_DISABLED     COLOR_DISABLED_BORDER   (main menu and map only)
#include <functional>
#include <memory>
#include <string>

#include "engine/math/vec2.h"
#include "engine/ui/button.h"
#include "game/systems/ui_style.h"

namespace skyrend {

/// The menus' default button size, pixels.
inline constexpr engine::Vec2 MENU_BUTTON_SIZE{280.0, 50.0};

/// Which looks a styled button gets.
enum class ButtonLooks { three, four };

/// The looks a screen's buttons carry: four on the main menu and the map, three elsewhere.
ButtonLooks button_looks_for(UiScreen screen);

/// Gives a button (or check box) the UI font at `font_size` and the state looks.
void apply_button_looks(engine::Button& button, UiScreen screen, ButtonLooks looks, int font_size = UiStyle::BUTTON_FONT_SIZE);

/// Attaches `OptionsManager::play_button_hover_sfx` to the button's pointer entering it, once:
/// attaching again changes nothing. Plays nothing while the service is absent.
void _connect_button_hover_sfx(engine::Button& button);

/// A new button named after its text ("NEW GAME" → `NewGameButton`) with the minimum size, the
/// screen's looks, `callback` on press and the hover sound. On the main menu "MAP" is disabled
/// while no campaign save exists. The caller adds it where it belongs.
std::unique_ptr<engine::Button> _make_menu_button(const std::string& text, std::function<void()> callback,
                                                  engine::Vec2 minimum_size = MENU_BUTTON_SIZE,
                                                  UiScreen screen = UiScreen::main_menu);

/// The map's styling of an existing button: minimum size, the font at `font_size`, four looks
/// and the hover sound; the caller wires the press.
void _apply_menu_button_theme(engine::Button& button, engine::Vec2 minimum_size, int font_size);

/// The battle overlays' styling of an existing button: the font at 32, three looks and the hover
/// sound; its size is left alone.
void _apply_button_theme(engine::Button& button);

}  // namespace skyrend
