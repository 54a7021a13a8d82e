/*
 * Builds a table of battle key slots once, in the constructor, and afterwards only shows, hides
 * and relabels it. Pressing a slot stores its place in capture_; from then on _input hands the
 * next fresh key to _capture_key, which cancels, empties, refuses or binds and finishes through
 * _end_capture. The bindings live in ControlBindings and the buttons carry only text, so _refresh
 * rewrites every slot from the table in force after each change. Changes reach the options file
 * through _save.
 */
#include "game/systems/controls_screen.h"

// Contents: [SECTION] layout · building · opening and closing · capturing a key · refreshing

#include <string>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_buttons.h"

namespace skyrend {

// [SECTION] layout (1280 × 720)
namespace {
// Alpha 0.78 leaves about a fifth of the menu beneath showing around the panel.
constexpr engine::Color DIM{0.02, 0.02, 0.05, 0.78};
// Centred on the 1280 × 720 screen: 80 is left free on either side, 24 above and below.
constexpr engine::Rect2 PANEL_RECT{{80.0, 24.0}, {1120.0, 672.0}};
constexpr double TITLE_Y = 40.0;
// A phone: finger-sized slots in taller rows, and only what a touch player needs below them.
constexpr ByLayout<double> HEADER_Y{.desktop = 108.0, .phone = 100.0};
constexpr ByLayout<double> FIRST_ROW_Y{.desktop = 146.0, .phone = 140.0};
// There is room for four rows. On desktop 146 + 4 × 58 = 378 stays above the text at 388, on a
// phone 140 + 4 × 88 = 492 stays above 496; a fifth row would run into that text.
constexpr ByLayout<double> ROW_STEP{.desktop = 58.0, .phone = 88.0};
constexpr double ACTION_X = 120.0;
constexpr double ACTION_WIDTH = 270.0;
// The width is tied to SLOT_X: 400 + 186 = 586 leaves 10 before the second slot at 596, and 596 +
// 186 = 782 leaves 26 before the gamepad's first at 808.
constexpr ByLayout<engine::Vec2> SLOT_SIZE{.desktop = {186.0, 48.0}, .phone = {186.0, 84.0}};
// Keyboard's two slots, then the gamepad's, with a wider gap between the two devices.
constexpr double SLOT_X[2][BINDING_SLOTS] = {{400.0, 596.0}, {808.0, 1004.0}};
constexpr int SLOT_FONT_SIZE = 22;
constexpr int HEADER_FONT_SIZE = 22;
constexpr int ACTION_FONT_SIZE = 26;
constexpr int TEXT_FONT_SIZE = 21;
constexpr ByLayout<engine::Rect2> OTHERS_RECT{.desktop = {{120.0, 388.0}, {1040.0, 150.0}},
                                              .phone = {{120.0, 496.0}, {1040.0, 76.0}}};
// On a phone the line ends at 570 + 36 = 606, exactly where the two buttons begin.
constexpr ByLayout<engine::Rect2> MESSAGE_RECT{.desktop = {{120.0, 548.0}, {1040.0, 40.0}},
                                               .phone = {{120.0, 570.0}, {1040.0, 36.0}}};
// Together with BACK this spans 340 to 940, which is centred on a width of 1280, with a gap of 30
// between the two.
constexpr ByLayout<engine::Rect2> RESET_RECT{.desktop = {{340.0, 610.0}, {360.0, 56.0}},
                                             .phone = {{340.0, 606.0}, {360.0, 84.0}}};
constexpr ByLayout<engine::Rect2> BACK_RECT{.desktop = {{730.0, 610.0}, {210.0, 56.0}},
                                            .phone = {{730.0, 606.0}, {210.0, 84.0}}};

const char* const OTHER_DEVICES =
    "MOUSE: THE GUN TURNS TOWARD THE POINTER, THE LEFT BUTTON FIRES.\n"
    "TOUCH (OPTIONS - TOUCH CONTROLS): THE LEFT / RIGHT, FIRE AND PAUSE BUTTONS.\n"
    "GAMEPAD: THE LEFT STICK ALWAYS TURNS THE GUN.\n"
    "KEPT FOR THE MENUS: ENTER / A CHOOSE, ESC / B GO BACK, ESC / START PAUSE,\n"
    "ARROWS, TAB, D-PAD AND STICK MOVE BETWEEN BUTTONS.";
// A phone's own devices, in the room its larger text leaves.
const char* const OTHER_DEVICES_ON_A_PHONE =
    "TOUCH: THE LEFT / RIGHT, FIRE AND PAUSE BUTTONS.\n"
    "A KEYBOARD OR GAMEPAD JOINED TO THE PHONE USES THE KEYS ABOVE.";
const char* const IDLE_MESSAGE = "CHOOSE A KEY OR BUTTON TO CHANGE IT";

/// "turn_left" for TURN LEFT: the options file's name of the action, for its nodes too.
std::string action_name_for_nodes(BattleAction a) {
    // Only the part after the last underscore is cut off, so the one inside turn_left survives. A
    // name without an underscore would come back whole, since rfind then gives npos.
    std::string entry = binding_entry_name(a, BindingDevice::keyboard);
    return entry.substr(0, entry.rfind('_'));
}

// The enum values serve directly as indices into slots_ and SLOT_X, so they must count up from 0
// with the keyboard before the gamepad; another order would put the slots under the wrong header.
std::size_t at(BattleAction a) { return static_cast<std::size_t>(a); }
std::size_t at(BindingDevice d) { return static_cast<std::size_t>(d); }

engine::Label& add_label(engine::Node& parent, const char* name, engine::Rect2 rect, engine::LabelStyle style,
                         engine::HAlign align, engine::VAlign valign = engine::VAlign::center) {
    auto& label = parent.create_child<engine::Label>(name);
    label.set_rect(rect);
    label.set_style(std::move(style));
    label.set_align(align, valign);
    // Labels let the pointer through, so text lying over a button cannot take its click.
    label.set_pointer_filter(engine::PointerFilter::ignore);
    return label;
}

engine::LabelStyle text_style(int size, engine::Color color) {
    // A local copy, so the colour set here does not change the style other screens get.
    engine::LabelStyle style = UiStyle::_make_small_label_settings(size);
    style.color = color;
    return style;
}
}  // namespace

// [SECTION] building
ControlsScreen::ControlsScreen() : engine::CanvasLayer("ControlsScreen", LAYER) {
    // The battle's pause menu opens this screen while the world stands still; it has to go on
    // hearing input then.
    set_process_mode(engine::ProcessMode::always);
    // A control over the whole screen: the pointer and the focus reach nothing beneath.
    auto& backdrop = create_child<engine::Panel>("Backdrop", engine::BoxStyle{.bg_color = DIM});
    backdrop.set_rect({{0.0, 0.0}, {1280.0, 720.0}});
    backdrop.set_pointer_filter(engine::PointerFilter::stop);
    // Nearly opaque: the menu beneath would show through the table's gaps.
    engine::BoxStyle look = UiStyle::panel_stylebox();
    look.bg_color = look.bg_color.with_alpha(0.97);
    auto& panel = create_child<engine::Panel>("Panel", look);
    panel.set_rect(PANEL_RECT);
    // The panel is only decoration: a click on it falls through to the backdrop, which stops it.
    panel.set_pointer_filter(engine::PointerFilter::ignore);

    // The box is as wide as the panel, so centring the text in it centres it on the panel.
    title_label = &add_label(*this, "Title", {{PANEL_RECT.position.x, TITLE_Y}, {PANEL_RECT.size.x, 56.0}},
                             UiStyle::_make_medium_label_settings(), engine::HAlign::center);
    title_label->set_text("CONTROLS");
    _build_table();
    other_devices_label = &add_label(*this, "OtherDevices", OTHERS_RECT(), text_style(TEXT_FONT_SIZE, UiStyle::COLOR_WHITE),
                                     engine::HAlign::left, engine::VAlign::top);
    other_devices_label->set_autowrap(true);
    // Text and positions are chosen once, here; nothing lays the screen out again if the layout
    // changes later.
    other_devices_label->set_text(MenuLayout::is_phone() ? OTHER_DEVICES_ON_A_PHONE : OTHER_DEVICES);
    message_label = &add_label(*this, "Message", MESSAGE_RECT(), text_style(ACTION_FONT_SIZE, UiStyle::COLOR_GOLD),
                               engine::HAlign::center);

    // The handlers capture this, which holds because the buttons are children of this screen. The
    // returned pointer is kept in a member for the same reason: it does not own the button.
    const auto add_button = [this](const char* name, const char* text, engine::Rect2 rect, auto on_press) {
        auto& button = create_child<engine::Button>(name);
        button.set_text(text);
        button.set_rect(rect);
        _apply_button_theme(button);
        button.pressed.connect(*this, on_press);
        return &button;
    };
    reset_button = add_button("ResetButton", "RESET TO DEFAULTS", RESET_RECT(), [this] { _reset_to_defaults(); });
    back_button = add_button("BackButton", "BACK", BACK_RECT(), [this] { close(); });
    // Built hidden: until open() is called, _input and close() return at once.
    hide();
}

// Creates one button per action, device and slot and files it in slots_, the only way the other
// methods reach it. It belongs in the constructor alone: a second run would add a second set of
// nodes and overwrite the pointers.
void ControlsScreen::_build_table() {
    const engine::LabelStyle header = text_style(HEADER_FONT_SIZE, UiStyle::COLOR_GOLD);
    const engine::Vec2 slot_size = SLOT_SIZE();
    // The header covers both slots of its device and the gap between them: 2 × 186 + 10 = 382,
    // from 400 to 782.
    add_label(*this, "KeyboardHeader", {{SLOT_X[0][0], HEADER_Y()}, {2 * slot_size.x + 10.0, 30.0}}, header,
              engine::HAlign::center)
        .set_text("KEYBOARD");
    add_label(*this, "GamepadHeader", {{SLOT_X[1][0], HEADER_Y()}, {2 * slot_size.x + 10.0, 30.0}}, header,
              engine::HAlign::center)
        .set_text("GAMEPAD");
    double y = FIRST_ROW_Y();
    for (BattleAction action : BATTLE_ACTIONS) {
        const std::string name = action_name_for_nodes(action) + "_label";
        // The longer RESTART text appears only in this row; the prompt in _start_capture uses
        // action_title for every action.
        add_label(*this, name.c_str(), {{ACTION_X, y}, {ACTION_WIDTH, slot_size.y}},
                  text_style(ACTION_FONT_SIZE, UiStyle::COLOR_GOLD), engine::HAlign::left)
            .set_text(action == BattleAction::restart ? "RESTART (RESULT)" : action_title(action));
        for (BindingDevice device : BINDING_DEVICES)
            for (int slot = 0; slot < BINDING_SLOTS; ++slot) {
                const BindingPlace place{action, device, slot};
                // Node names count the slots from 1 while BindingPlace counts from 0, so slot 0 of
                // an entry ends in "_1".
                auto& button = create_child<engine::Button>(binding_entry_name(action, device) + "_" + std::to_string(slot + 1));
                button.set_rect({{SLOT_X[at(device)][slot], y}, slot_size});
                apply_button_looks(button, UiScreen::battle, ButtonLooks::three, SLOT_FONT_SIZE);
                _connect_button_hover_sfx(button);
                // The place is captured by value, because the loop's own variable is gone by the
                // time the button is pressed.
                button.pressed.connect(*this, [this, place] { _start_capture(place); });
                slots_[at(action)][at(device)][static_cast<std::size_t>(slot)] = &button;
            }
        y += ROW_STEP();
    }
}

engine::Button* ControlsScreen::slot_button(BindingPlace p) const {
    // Only the slot number is checked; action and device are used as indices as they come.
    if (p.slot < 0 || p.slot >= BINDING_SLOTS) return nullptr;
    return slots_[at(p.action)][at(p.device)][static_cast<std::size_t>(p.slot)];
}

// [SECTION] opening and closing
void ControlsScreen::open() {
    // Drops a wait that is still running if the screen is opened again, or "..." left by a close
    // in mid-capture: _refresh then puts the real key back on the slot.
    capture_.reset();
    _refresh();
    message_label->set_text(IDLE_MESSAGE);
    show();
    // Focus by code: a key held as the screen opens does nothing here until pressed again.
    if (engine::Gui* gui = engine::Gui::of(tree()))
        gui->set_focus(slot_button({BattleAction::turn_left, BindingDevice::keyboard, 0}));
}

void ControlsScreen::close() {
    // Keeps `closed` to one emission per closing, however often this is called.
    if (!visible()) return;
    capture_.reset();
    if (engine::Gui* gui = engine::Gui::of(tree())) gui->set_focus(nullptr);
    hide();
    // Emitted last, so a listener finds the screen already hidden and can give the focus to a
    // button of its own.
    closed.emit();
}

void ControlsScreen::_input(engine::InputEvent& e) {
    if (!visible()) return;
    using T = engine::InputEventType;
    if (capture_) {
        if (e.type == T::key) {
            // Marked before any test, so releases, repeats and stick nudges are swallowed during
            // the wait too.
            e.set_handled();
            // The stick only aims and walks the menus: a nudge of it while waiting is no answer.
            const bool stick = engine::menu_arrow(e.key) != e.key;
            // The Enter that chose the slot may still be held down. Its repeats and its release
            // arrive here and must not count as the answer, so only a fresh press does.
            if (e.pressed && !e.echo && !stick) _capture_key(e);
        } else if ((e.type == T::pointer_button || e.type == T::touch) && e.pressed) {
            e.set_handled();  // a click or tap gives up the wait, and presses nothing
            _end_capture("NOTHING CHANGED");
        }
        // Leaves before the back key test below: during a wait Escape goes to _capture_key and
        // gives up the capture, and only the next one closes the screen.
        return;
    }
    if (e.type == T::key && e.pressed && !e.echo && engine::is_back_key(e.key)) {
        // Without this the same press could go on to the menu beneath and close that as well.
        e.set_handled();
        close();
    }
}

// [SECTION] capturing a key
void ControlsScreen::_start_capture(BindingPlace place) {
    capture_ = place;
    const bool pad = place.device == BindingDevice::gamepad;
    // The dots stay until _end_capture refreshes the table, whatever the outcome.
    if (engine::Button* b = slot_button(place)) b->set_text("...");
    message_label->set_text(std::string(pad ? "PRESS A BUTTON FOR " : "PRESS A KEY FOR ") + action_title(place.action) +
                            (pad ? " - B: CANCEL, BACK: EMPTY" : " - ESC: CANCEL, BACKSPACE: EMPTY"));
}

void ControlsScreen::_capture_key(const engine::InputEvent& e) {
    // Needs a running capture, since the optional is read unchecked; _input calls this only while
    // one is set. The order of the tests matters: back and erasing keys are dealt with before the
    // device check, so they never reach bind().
    const BindingPlace place = *capture_;
    if (engine::is_back_key(e.key)) {
        _end_capture("NOTHING CHANGED");
        return;
    }
    // Accepted from either device: Backspace empties a waiting gamepad slot too, and the gamepad's
    // Back a keyboard one.
    if (e.key == engine::Key::backspace || e.key == engine::Key::del || e.key == engine::Key::pad_back) {
        const BindResult result = ControlBindings::clear(place);
        // A refused clear is not saved, and its message takes the place of the usual one.
        if (result.ok) _save();
        _end_capture(result.message.empty() ? "NOTHING CHANGED" : result.message);
        return;
    }
    if (e.key == engine::Key::unknown) {
        _end_capture("THAT KEY CANNOT BE USED");
        return;
    }
    // A d-pad press arrives as an arrow: which device made it decides which slots it may fill.
    const bool from_pad = engine::is_gamepad_key_event(e.key, e.from_gamepad);
    // Refuses a mismatch in both directions. D-pad left for a keyboard slot has from_pad true, so
    // it is turned away although its key value is an arrow. The wait ends with it, and the slot
    // must be chosen again.
    if (from_pad != (place.device == BindingDevice::gamepad)) {
        _end_capture(from_pad ? "PRESS A KEY ON THE KEYBOARD" : "PRESS A BUTTON ON THE GAMEPAD");
        return;
    }
    const BindResult result = ControlBindings::bind(place, e.key);
    if (result.ok) _save();
    _end_capture(result.message);
}

void ControlsScreen::_end_capture(std::string message) {
    // The wait ends first, then _refresh replaces the "..." even when nothing was bound, and the
    // message comes last.
    capture_.reset();
    _refresh();
    message_label->set_text(std::move(message));
}

void ControlsScreen::_reset_to_defaults() {
    ControlBindings::reset_to_defaults();
    _save();
    // No capture ends here, so the table and the message line are brought up to date directly.
    _refresh();
    message_label->set_text("EVERY KEY IS BACK TO ITS DEFAULT");
}

void ControlsScreen::_save() const {
    // Over a replay, its own keys changed as they did in its battle: the player's stay unsaved.
    if (ControlBindings::is_lent()) return;
    // Without an options manager the change still holds in ControlBindings but is not written.
    if (const OptionsManager* options = OptionsManager::instance()) options->save_options();
}

// [SECTION] refreshing
void ControlsScreen::_refresh() {
    const ControlBindingTable& table = ControlBindings::in_force();
    for (BattleAction action : BATTLE_ACTIONS)
        for (BindingDevice device : BINDING_DEVICES)
            for (int slot = 0; slot < BINDING_SLOTS; ++slot) {
                const BindingPlace place{action, device, slot};
                // The device goes along because a d-pad direction is bound as an arrow: the key
                // value alone does not tell which device it belongs to.
                const std::string name = key_label(table.key(place), device);
                if (engine::Button* b = slot_button(place)) b->set_text(name.empty() ? "-" : name);
            }
}

}  // namespace skyrend
