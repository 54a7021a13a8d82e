/*
 * Builds the help text for one input device and shows it in an overlay that a fresh press
 * dismisses. The constructor creates the nodes once and leaves them hidden; open() fills in the
 * texts before showing them, so one overlay serves every device. While it is visible, _input()
 * holds back input from the screens below and passes a fresh press to close(), which tells the
 * opener through the closed signal.
 */
#include "game/systems/how_to_play.h"

#include "engine/render/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/systems/control_bindings.h"
#include "game/systems/menu_layout.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {

// A phone's larger text takes the whole screen.
constexpr ByLayout<engine::Rect2> PANEL_RECT{.desktop = {{190.0, 60.0}, {900.0, 600.0}},
                                            .phone = {{20.0, 10.0}, {1240.0, 700.0}}};
// Measured from the panel's top edge. The title ends 70 below that edge, so a smaller value would
// run the body into it.
constexpr ByLayout<double> BODY_TOP{.desktop = 90.0, .phone = 76.0};
constexpr engine::Color DIM{0.02, 0.02, 0.05, 0.72};
constexpr int BODY_FONT_SIZE = 24;

// Fixed text: the 80% is written out here, so a change to the bonus rule has to be made here as
// well.
const char* const RULES =
    "SHOOT DOWN THE AIRCRAFT AND THEIR PARATROOPERS.\n"
    "A PARATROOPER WHO LANDS SHOOTS AT YOUR GUN, AND NOTHING STOPS HIM:\n"
    "GET THEM IN THE AIR.\n"
    "BOMBS AND BULLETS CAN BE SHOT DOWN TOO.\n"
    "HOLD OUT UNTIL THE CLOCK RUNS OUT AND THE SKY IS CLEAR.\n"
    "A WIN EARNS BONUSES FOR 80% OR MORE IN EACH OF: ACCURACY\n"
    "(SHELLS THAT HIT), PARATROOPERS STOPPED, AIRCRAFT DOWNED, HULL LEFT.";

}  // namespace

namespace {
std::string keys(BattleAction action, BindingDevice device) { return action_keys_text(action, device); }
}  // namespace

std::string device_controls_text(engine::InputDevice device) {
    using A = BattleAction;
    constexpr BindingDevice KEYBOARD = BindingDevice::keyboard, PAD = BindingDevice::gamepad;
    // Turn and fire keys come from the bindings for keyboard and gamepad; the pause keys and the
    // mouse and touch lines are fixed words that no rebinding changes.
    switch (device) {
        case engine::InputDevice::keyboard:
            return keys(A::turn_left, KEYBOARD) + " - TURN LEFT\n" + keys(A::turn_right, KEYBOARD) + " - TURN RIGHT\n" +
                   keys(A::fire, KEYBOARD) + " - FIRE\nESC - PAUSE";
        case engine::InputDevice::mouse:
            return "MOVE THE MOUSE - AIM\nLEFT BUTTON - FIRE\nESC - PAUSE";
        case engine::InputDevice::touch:
            return "LEFT / RIGHT BUTTONS - TURN THE GUN\nFIRE BUTTON - FIRE\nPAUSE BUTTON - PAUSE";
        case engine::InputDevice::gamepad:
            return "LEFT STICK, " + keys(A::turn_left, PAD) + " / " + keys(A::turn_right, PAD) + " - TURN THE GUN\n" +
                   keys(A::fire, PAD) + " - FIRE\nSTART - PAUSE";
    }
    // Reached only by a device value with no case above; the help text then holds just the rules
    // after two line breaks.
    return {};
}

std::string how_to_play_text(engine::InputDevice device) {
    return device_controls_text(device) + "\n\n" + RULES;
}

std::string help_page_title(HelpPage) { return "HOW TO PLAY"; }

HelpOverlay::HelpOverlay() : engine::CanvasLayer("HelpOverlay", LAYER) {
    set_process_mode(engine::ProcessMode::always);
    auto& dim = create_child<engine::ColorRect>("Dim");
    // Covers the whole screen; both panel rectangles sit centred in it, on desktop 190 + 900 + 190
    // = 1280 wide and 60 + 600 + 60 = 720 high.
    dim.set_size({1280.0, 720.0});
    dim.set_color(DIM);
    panel = &create_child<engine::Panel>("Panel");
    const engine::Rect2 box = PANEL_RECT();
    panel->set_rect(box);
    panel->set_style(UiStyle::panel_stylebox());
    panel->set_pointer_filter(engine::PointerFilter::ignore);
    const double x = box.position.x, y = box.position.y, w = box.size.x;
    const auto add = [this](const char* name, engine::Rect2 rect, engine::LabelStyle style, engine::VAlign v) {
        auto& label = create_child<engine::Label>(name);
        label.set_rect(rect);
        label.set_style(std::move(style));
        label.set_align(engine::HAlign::center, v);
        label.set_pointer_filter(engine::PointerFilter::ignore);
        return &label;
    };
    title_label = add("Title", {{x, y + 20}, {w, 50}}, UiStyle::_make_medium_label_settings(), engine::VAlign::center);
    // The 70 keeps the body clear of the dismiss line, which starts 56 above the panel's bottom.
    // On desktop the body runs from 60 + 90 = 150 for 600 - 90 - 70 = 440, ending at 590, and the
    // dismiss line starts at 604.
    body_label = add("Body", {{x + 30, y + BODY_TOP()}, {w - 60, box.size.y - BODY_TOP() - 70}},
                     UiStyle::_make_small_label_settings(BODY_FONT_SIZE), engine::VAlign::top);
    body_label->set_autowrap(true);
    engine::LabelStyle hint = UiStyle::_make_small_label_settings(18);
    hint.color = UiStyle::COLOR_WHITE;
    dismiss_label = add("Dismiss", {{x, y + box.size.y - 56}, {w, 40}}, hint, engine::VAlign::center);
    dismiss_label->set_text("PRESS ANY KEY OR BUTTON");
    // Not close(), which would emit closed for a page nobody opened.
    hide();
}

void HelpOverlay::open(HelpPage page, engine::InputDevice device) {
    page_ = page;
    title_label->set_text(help_page_title(page));
    // Rebuilt at each opening, since the device may differ from last time.
    body_label->set_text(how_to_play_text(device));
    // Nothing below keeps a lit focus while the page covers it (its opener puts it back).
    if (engine::Gui* gui = engine::Gui::of(tree())) gui->set_focus(nullptr);
    dismiss_label->set_text(device == engine::InputDevice::touch   ? "TAP TO CONTINUE"
                            : device == engine::InputDevice::mouse ? "CLICK OR PRESS ANY KEY"
                                                                   : "PRESS ANY KEY OR BUTTON");
    show();
}

void HelpOverlay::close() {
    // Keeps closed to one emission per opening, however often this is called.
    if (!visible()) return;
    // Hidden before the signal, so a listener sees is_open() as false and may open the page again
    // without it being hidden afterwards.
    hide();
    closed.emit();
}

void HelpOverlay::_input(engine::InputEvent& e) {
    if (!visible()) return;
    using T = engine::InputEventType;
    // A key still held from the battle arrives as an echo and is not fresh, so the page does not
    // vanish as it opens.
    const bool fresh_press = (e.type == T::key && e.pressed && !e.echo && e.key != engine::Key::unknown) ||
                             (e.type == T::pointer_button && e.pressed) || (e.type == T::touch && e.pressed);
    // Everything else meant for the screens below stays here while the page shows.
    if (e.type != T::window_hidden) e.set_handled();
    // Comes after the event is marked handled, because closed's listeners run inside this call and
    // the same press must not also act on the screen they return to.
    if (fresh_press) close();
}

}  // namespace skyrend
