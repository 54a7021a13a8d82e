// The main menu's options and credits columns.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/systems/menu_layout.h"
#include "game/systems/options_manager.h"
#include "game/systems/ui_style.h"
#include "game/systems/ui_style_buttons.h"
#include "game/ui/main_menu.h"

namespace skyrend {

namespace {

using engine::Vec2;

// The toggle rows and volume sliders below are 280 wide as well, so the column's content lines up
// with its edges; change the widths together.
constexpr double OPTIONS_WIDTH = 280.0;
constexpr double OPTIONS_GAP = 14.0;
// A phone's larger text needs the width to keep the credits short enough for the screen.
constexpr ByLayout<double> CREDITS_WIDTH{.desktop = 560.0, .phone = 1100.0};
constexpr double CREDITS_GAP = 18.0;
constexpr double CREDITS_MIN_HEIGHT = 242.0;
constexpr int OPTION_FONT_SIZE = 32;

// At the base sizes a row leaves 280 - 42 - 12 = 226 pixels for its text, since the check box and
// the gap come out of the same width.
constexpr Vec2 TOGGLE_ROW_SIZE{280.0, 42.0};
constexpr double TOGGLE_GAP = 12.0;
constexpr Vec2 CHECK_BOX_SIZE{42.0, 42.0};
constexpr int CHECK_ICON_SIZE = 28;
constexpr int CHECK_ICON_FRAME = 4;

// Of the 58 pixels, the slider takes 24 and the gap 4, which leaves 30 for the text line above it.
constexpr Vec2 SLIDER_ROW_SIZE{280.0, 58.0};
constexpr double SLIDER_ROW_GAP = 4.0;
constexpr Vec2 SLIDER_SIZE{280.0, 24.0};
// With a range of 0 to 100, this step gives 21 positions.
constexpr double VOLUME_STEP = 5.0;

// Two paragraphs: who made the game and with which tools, and who made the font and the announcer
// voices (every picture and sound effect is made in code). Tools and makers are links.
constexpr const char* CREDITS_MARKUP =
    "Development, graphics and music by the Skyrend team, made with "
    "[url=https://www.libsdl.org]SDL[/url], [url=https://python-pillow.org]Pillow[/url], "
    "[url=https://numpy.org]NumPy[/url] and [url=https://sourceforge.net/projects/sox/]SoX[/url].\n"
    "\n"
    "Font Jersey 10 by [url=https://github.com/scfried/soft-type-jersey]The Soft Type Project[/url], "
    "voices by [url=https://github.com/espeak-ng/espeak-ng]eSpeak NG[/url]; all else made in code.\n"
    "\n"
    "Inspired by [url=https://archive.org/search?query=paratrooper+1982]Paratrooper[/url] "
    "(Orion Software, 1982).";

engine::LabelStyle gold_text(int size) { return {.size = size, .color = UiStyle::COLOR_GOLD}; }

// "FULL SCREEN" → "FullScreen", for node names.
std::string pascal_case(const std::string& text) {
    // Spaces are dropped and only mark where the next capital goes, so a run of several counts as
    // one. The other letters are lowered: "SFX" becomes "Sfx", and its slider group is named
    // "SfxVolume".
    std::string out;
    bool word_start = true;
    for (const char c : text) {
        if (c == ' ') {
            word_start = true;
            continue;
        }
        // toupper and tolower are undefined for negative values, which a plain char can hold, so
        // the character is made unsigned first.
        const auto u = static_cast<unsigned char>(c);
        out += static_cast<char>(word_start ? std::toupper(u) : std::tolower(u));
        word_start = false;
    }
    return out;
}

// Rounds to the nearest whole percent, halves away from zero: "MUSIC" with 74.6 reads "MUSIC 75%".
// Both the first text and each later change of a slider go through here, so the two cannot differ
// in form.
std::string volume_text(const std::string& name, double value) {
    return name + " " + std::to_string(static_cast<long long>(std::lround(value))) + "%";
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// options
// ---------------------------------------------------------------------------------------------

std::string MainMenu::_screen_shake_text() {
    // Read from the service at each call, so the same function gives the button's first text and
    // the one after a press. Without the service it names the setting for 100 percent.
    const OptionsManager* o = OptionsManager::instance();
    return std::string("SCREEN SHAKE: ") + OptionsManager::screen_shake_name(o != nullptr ? o->screen_shake_percent : 100);
}

std::string MainMenu::_difficulty_text() {
    // Works like the screen shake text: the service's current value, or normal when there is no
    // service.
    const OptionsManager* o = OptionsManager::instance();
    return std::string("DIFFICULTY: ") + difficulty_label(o != nullptr ? o->difficulty : Difficulty::normal);
}

// Builds the column from top to bottom, in the order the controls appear. Each control starts from
// the service's value and writes back through a callback that looks the service up again when it
// runs; no callback keeps the pointer read here, so a service that is absent at that moment only
// means the change is not stored.
void MainMenu::_build_options_menu() {
    options_menu = &_add_column("OptionsMenu", OPTIONS_WIDTH, OPTIONS_GAP);
    _add_column_title(*options_menu, "OPTIONS");

    // The service's values; a default service's when it is not there (nothing is then saved).
    OptionsManager* options = OptionsManager::instance();
    const bool fullscreen = options != nullptr ? options->fullscreen_enabled : OptionsManager::DEFAULT_FULLSCREEN_ENABLED;
    // With && a missing service means off, as for reduced flashing below. The hints use ||
    // instead, so they are on without a service.
    const bool touch = options != nullptr && options->touch_controls_enabled;
    const double music = options != nullptr ? options->music_volume_percent : 100.0;
    const double sfx = options != nullptr ? options->sfx_volume_percent : 100.0;

    fullscreen_check_box = &_add_option_toggle(*options_menu, "FULL SCREEN", fullscreen, [](bool on) {
        if (OptionsManager* o = OptionsManager::instance()) o->set_fullscreen_enabled(on);
    });
    touch_controls_check_box = &_add_option_toggle(*options_menu, "TOUCH CONTROLS", touch, [](bool on) {
        if (OptionsManager* o = OptionsManager::instance()) o->set_touch_controls_enabled(on);
    });
    // The call also fills music_label, through the reference parameter; the SFX slider does the
    // same with sfx_label.
    music_slider = &_add_volume_slider(*options_menu, "MUSIC", music, music_label, [](double value) {
        if (OptionsManager* o = OptionsManager::instance()) o->set_music_volume_percent(value);
    });
    sfx_slider = &_add_volume_slider(*options_menu, "SFX", sfx, sfx_label, [](double value) {
        if (OptionsManager* o = OptionsManager::instance()) o->set_sfx_volume_percent(value);
    });
    hints_check_box = &_add_option_toggle(*options_menu, "HINTS", options == nullptr || options->hints_enabled,
                                          [](bool on) {
                                              if (OptionsManager* o = OptionsManager::instance()) o->set_hints_enabled(on);
                                          });
    // The callback uses the member screen_shake_button, which is assigned only once add_child has
    // returned. That works because it runs on a press, not while the column is being built.
    screen_shake_button = &options_menu->add_child(_make_menu_button(_screen_shake_text(), [this] {
        OptionsManager* o = OptionsManager::instance();
        if (o == nullptr) return;
        // FULL → HALF → OFF → FULL.
        o->set_screen_shake_percent(o->screen_shake_percent == 100 ? 50 : o->screen_shake_percent == 50 ? 0 : 100);
        // The text is built again from the service after the setter has run, so the button shows
        // what was stored, not what was asked for.
        screen_shake_button->set_text(_screen_shake_text());
    }));
    reduced_flashing_check_box = &_add_option_toggle(
        *options_menu, "REDUCED FLASHING", options != nullptr && options->reduced_flashing, [](bool on) {
            if (OptionsManager* o = OptionsManager::instance()) o->set_reduced_flashing(on);
        });
    difficulty_button = &options_menu->add_child(_make_menu_button(_difficulty_text(), [this] {
        OptionsManager* o = OptionsManager::instance();
        if (o == nullptr) return;
        // Two states only: normal goes to relaxed, and whatever is not normal goes back to normal.
        // A third difficulty would need a real cycle here, as the screen shake button has.
        o->set_difficulty(o->difficulty == Difficulty::normal ? Difficulty::relaxed : Difficulty::normal);
        difficulty_button->set_text(_difficulty_text());
    }));
    controls_button = &options_menu->add_child(_make_menu_button("CONTROLS", [this] { _open_controls(); }));
    options_menu->add_child(_make_menu_button("BACK", [this] { _show_main_buttons(); }));
    // Columns start hidden; _show_column later shows one and hides the others.
    options_menu->hide();
}

// Makes one row, the text on the left and the check box on the right, and returns the box so the
// caller can keep it. The row's node name comes from the text, so rewording an option also renames
// its node: "HINTS" gives "HintsRow".
engine::CheckBox& MainMenu::_add_option_toggle(engine::Column& column, const std::string& text, bool initial,
                                               std::function<void(bool)> on_change) {
    auto& row = column.create_child<engine::Row>(pascal_case(text) + "Row");
    row.set_custom_minimum_size(MenuLayout::target_size(TOGGLE_ROW_SIZE));
    row.set_separation(TOGGLE_GAP);
    // The row and its text ignore the pointer; the box alone is connected to on_change, so
    // pressing the words does not toggle the option.
    row.set_pointer_filter(engine::PointerFilter::ignore);

    auto& label = row.create_child<engine::Label>("Label", text);
    label.set_style(gold_text(OPTION_FONT_SIZE));
    label.set_align(engine::HAlign::left, engine::VAlign::center);
    // The text takes the width left over, which pushes the box to the right end of the row.
    label.set_size_flags_horizontal(engine::SizeFlags::expand_fill);
    label.set_pointer_filter(engine::PointerFilter::ignore);

    auto& box = row.create_child<engine::CheckBox>("CheckBox");
    box.set_custom_minimum_size(MenuLayout::target_size(CHECK_BOX_SIZE));
    box.set_size_flags_vertical(engine::SizeFlags::shrink_center);
    box.set_checked_icon(_make_check_box_icon(true));
    box.set_unchecked_icon(_make_check_box_icon(false));
    // The first state is set before toggled is connected below, so building the row does not write
    // the value back to the options.
    box.set_checked(initial, false);
    box.toggled.connect(*this, std::move(on_change));
    _connect_button_hover_sfx(box);
    return box;
}

// Makes a text line above a slider. The label goes to the caller through label_out and the slider
// is returned; from then on the slider keeps its own label up to date before it passes the value
// on.
engine::Slider& MainMenu::_add_volume_slider(engine::Column& column, const std::string& name, double initial,
                                             engine::Label*& label_out, std::function<void(double)> on_change) {
    auto& group = column.create_child<engine::Column>(pascal_case(name) + "Volume");
    group.set_custom_minimum_size(SLIDER_ROW_SIZE);
    group.set_separation(SLIDER_ROW_GAP);
    group.set_pointer_filter(engine::PointerFilter::ignore);

    auto& label = group.create_child<engine::Label>("Label", volume_text(name, initial));
    label.set_style(gold_text(OPTION_FONT_SIZE));
    label.set_align(engine::HAlign::center, engine::VAlign::center);
    label.set_size_flags_vertical(engine::SizeFlags::expand_fill);
    label.set_pointer_filter(engine::PointerFilter::ignore);
    label_out = &label;

    auto& slider = group.create_child<engine::Slider>("Slider", 0.0, 100.0, VOLUME_STEP);
    slider.set_custom_minimum_size(MenuLayout::target_size(SLIDER_SIZE));
    // Set without a signal and before the connection below, so opening the menu does not store the
    // volume again.
    slider.set_value_no_signal(initial);
    UiStyle::style_volume_slider(slider);
    // The callback outlives this call, so it holds copies: the label's pointer, the name and the
    // moved on_change. Capturing the parameters by reference would leave it with dangling ones.
    engine::Label* shown = &label;
    slider.value_changed.connect(*this, [shown, name, on_change = std::move(on_change)](double value) {
        shown->set_text(volume_text(name, value));
        on_change(value);
    });
    return slider;
}

// Draws the picture pixel by pixel into a byte buffer, four bytes a pixel in the order red, green,
// blue, alpha, row by row from the top. First the frame and the inside, then the tick over them,
// and last the buffer becomes a texture.
engine::TextureRef MainMenu::_make_check_box_icon(bool checked) {
    const auto to_byte = [](double channel) {
        // Clamped before scaling, since a channel outside 0 to 1 would not fit a byte. For example
        // 0.5 gives 127.5, which rounds to 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0));
    };
    // 28 × 28 pixels of four bytes make 3136 bytes, all zero until painted.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(CHECK_ICON_SIZE * CHECK_ICON_SIZE) * 4);
    const auto put = [&](int x, int y, engine::Color c) {
        // Points outside the picture are dropped, so a stroke that is moved or lengthened cannot
        // write past the buffer.
        if (x < 0 || y < 0 || x >= CHECK_ICON_SIZE || y >= CHECK_ICON_SIZE) return;
        // The pixel (11, 17) starts at byte (17 × 28 + 11) × 4 = 1948.
        const std::size_t at = (static_cast<std::size_t>(y) * CHECK_ICON_SIZE + static_cast<std::size_t>(x)) * 4;
        rgba[at] = to_byte(c.r);
        rgba[at + 1] = to_byte(c.g);
        rgba[at + 2] = to_byte(c.b);
        rgba[at + 3] = to_byte(c.a);
    };
    // 28 - 4 = 24, the first column or row of the far frame; the inside runs from 4 to 23, 20
    // pixels each way.
    constexpr int INNER_END = CHECK_ICON_SIZE - CHECK_ICON_FRAME;
    for (int y = 0; y < CHECK_ICON_SIZE; ++y) {
        for (int x = 0; x < CHECK_ICON_SIZE; ++x) {
            const bool frame = x < CHECK_ICON_FRAME || y < CHECK_ICON_FRAME || x >= INNER_END || y >= INNER_END;
            put(x, y, frame ? UiStyle::COLOR_GOLD : UiStyle::COLOR_PANEL_SOLID);
        }
    }
    if (checked) {
        // A tick, three pixels thick: a short stroke down to (11, 17), a long one up to (20, 8).
        for (int t = 0; t <= 2; ++t) {
            // Here t repeats the stroke one and two pixels lower, which gives the thickness. Both
            // strokes meet at (11, 17), and the lowest pixel is at y = 19, so the tick stays clear
            // of the frame.
            for (int s = 0; s <= 4; ++s) put(7 + s, 13 + s + t, UiStyle::COLOR_GOLD);
            for (int s = 0; s <= 9; ++s) put(11 + s, 17 - s + t, UiStyle::COLOR_GOLD);
        }
    }
    return engine::Texture::from_rgba(CHECK_ICON_SIZE, CHECK_ICON_SIZE, rgba);
}

// ---------------------------------------------------------------------------------------------
// credits
// ---------------------------------------------------------------------------------------------

void MainMenu::_build_credits_menu() {
    // The width depends on the layout, so it is asked for here and again for the text below; the
    // two must agree for the lines to fill the column.
    credits_menu = &_add_column("CreditsMenu", CREDITS_WIDTH(), CREDITS_GAP);
    _add_column_title(*credits_menu, "CREDITS");

    auto& text = credits_menu->create_child<engine::RichText>("CreditsText", CREDITS_MARKUP);
    engine::LabelStyle style = gold_text(OPTION_FONT_SIZE);
    style.shadow_color = UiStyle::COLOR_INK;
    text.set_style(style);
    text.set_h_align(engine::HAlign::center);
    // The markup has breaks only between paragraphs, so the lines within one come from wrapping at
    // the width set below.
    text.set_autowrap(true);
    text.set_fit_content(true);
    text.set_custom_minimum_size({CREDITS_WIDTH(), CREDITS_MIN_HEIGHT});
    text.link_clicked.connect(*this, [this](const std::string& url) { _on_credits_link_clicked(url); });
    credits_text = &text;

    auto& back = credits_menu->add_child(_make_menu_button("BACK", [this] { _show_main_buttons(); }));
    // The phone's column is 1100 wide; shrinking keeps the button at its own width in the middle
    // instead of stretching it across.
    if (MenuLayout::is_phone()) back.set_size_flags_horizontal(engine::SizeFlags::shrink_center);
    credits_menu->hide();
}

// Shares its path with the overlays' download buttons: the address is trimmed, and a blank one is
// ignored.
void MainMenu::_on_credits_link_clicked(const std::string& url) { _open_address_if_set(url); }

}  // namespace skyrend
