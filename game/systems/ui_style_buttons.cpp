/*
 * Dresses buttons for the menu and battle screens and wires their hover sound. _make_menu_button
 * creates a button and hands it to the caller, while the two theme functions restyle one that
 * already exists; all three go through apply_button_looks and then _connect_button_hover_sfx. The
 * screen passed along decides which font warning applies, and for created buttons also whether the
 * disabled state gets a look of its own.
 */
#include "game/systems/ui_style_buttons.h"

#include <cctype>
#include <utility>

#include "game/systems/campaign_state.h"
#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"

namespace skyrend {

namespace {

// "NEW GAME" → "NewGameButton": the text's words in PascalCase.
std::string button_name(const std::string& text) {
    std::string name;
    bool word_start = true;
    for (const char c : text) {
        // The character functions are undefined for negative char values, which bytes beyond ASCII
        // can have.
        const auto u = static_cast<unsigned char>(c);
        // Anything but a letter or digit is dropped and starts a new word, so "DON'T" becomes
        // "DonTButton". Texts that differ only in case or punctuation can therefore give the same
        // name.
        if (!std::isalnum(u)) {
            word_start = true;
            continue;
        }
        name += static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
        word_start = false;
    }
    return name + "Button";
}

}  // namespace

// Battle and campaign complete get three looks, without one for the disabled state.
ButtonLooks button_looks_for(UiScreen screen) {
    return screen == UiScreen::main_menu || screen == UiScreen::map ? ButtonLooks::four : ButtonLooks::three;
}

void apply_button_looks(engine::Button& button, UiScreen screen, ButtonLooks looks, int font_size) {
    // Starts from the button's current text style, so only font and size change and its other
    // fields are kept.
    engine::LabelStyle text = button.text_style();
    text.font = UiStyle::_load_ui_font(screen);
    text.size = MenuLayout::text_size(font_size);
    button.set_text_style(std::move(text));

    using engine::ButtonState;
    button.set_style(ButtonState::normal, UiStyle::_make_button_style(UiStyle::COLOR_PANEL_SOLID, UiStyle::COLOR_GOLD));
    button.set_text_color(ButtonState::normal, UiStyle::COLOR_GOLD);
    button.set_style(ButtonState::hover, UiStyle::_make_button_style(UiStyle::COLOR_PANEL_HOVER, UiStyle::COLOR_WHITE));
    button.set_text_color(ButtonState::hover, UiStyle::COLOR_WHITE);
    button.set_style(ButtonState::pressed, UiStyle::_make_button_style(UiStyle::COLOR_PRESSED, UiStyle::COLOR_ORANGE));
    button.set_text_color(ButtonState::pressed, UiStyle::COLOR_ORANGE);
    if (looks == ButtonLooks::four) {
        button.set_style(ButtonState::disabled,
                         UiStyle::_make_button_style(UiStyle::COLOR_DISABLED, UiStyle::COLOR_DISABLED_BORDER));
        button.set_text_color(ButtonState::disabled, UiStyle::COLOR_MUTED);
    } else {
        // The three-look form passes nullopt for both disabled settings, so it supplies neither
        // box nor colour for that state.
        button.set_style(ButtonState::disabled, std::nullopt);
        button.set_text_color(ButtonState::disabled, std::nullopt);
    }
}

void _connect_button_hover_sfx(engine::Button& button) {
    button.pointer_entered.connect(button, "hover_sfx", [] {
        // The manager is looked up at each hover rather than captured, so the button may be wired
        // before one exists; without one the hover is silent.
        if (OptionsManager* options = OptionsManager::instance()) options->play_button_hover_sfx();
    });
}

std::unique_ptr<engine::Button> _make_menu_button(const std::string& text, std::function<void()> callback,
                                                  engine::Vec2 minimum_size, UiScreen screen) {
    auto button = std::make_unique<engine::Button>(button_name(text), text);
    button->set_custom_minimum_size(MenuLayout::target_size(minimum_size));
    apply_button_looks(*button, screen, button_looks_for(screen));
    // An empty std::function throws when called, so it is never connected.
    if (callback) button->pressed.connect(*button, std::move(callback));
    _connect_button_hover_sfx(*button);
    // Matches the exact text "MAP" on the main menu only. The save is checked once, at creation,
    // so a button kept while a save appears or goes away needs set_disabled called again.
    if (screen == UiScreen::main_menu && text == "MAP") button->set_disabled(!CampaignState::has_save());
    return button;
}

// Uses the map's font warning and four looks wherever the button sits, and raises the minimum size
// through the same target_size step as created buttons.
void _apply_menu_button_theme(engine::Button& button, engine::Vec2 minimum_size, int font_size) {
    button.set_custom_minimum_size(MenuLayout::target_size(minimum_size));
    apply_button_looks(button, UiScreen::map, ButtonLooks::four, font_size);
    _connect_button_hover_sfx(button);
}

// Leaves the minimum size alone, unlike the menu version, and takes the default font size.
void _apply_button_theme(engine::Button& button) {
    apply_button_looks(button, UiScreen::battle, ButtonLooks::three);
    _connect_button_hover_sfx(button);
}

}  // namespace skyrend
