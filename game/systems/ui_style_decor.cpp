/*
 * Places the moving and still decorations of the title screens and sizes a panel around a column
 * of controls. Title text is split into characters, measured and laid out as one label per letter;
 * each frame then moves those labels along a sine wave and counts down to the next glow sweep. The
 * flag and barrel come from configured pictures and are left out when these fail to load. The
 * screen passed in decides layers, node names, easing and warnings. The title holds its letters by
 * weak reference, so its methods check that a letter still exists before using it.
 */
#include "game/systems/ui_style_decor.h"

// Contents: [SECTION] title letters · flag and barrel · version label · panel fitting

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/tween.h"
#include "engine/render/renderer.h"
#include "game/systems/game_config.h"
#include "game/systems/menu_layout.h"

namespace skyrend {

namespace {

/// The characters of UTF-8 text, each as its code point and its bytes; a broken byte stands alone.
std::vector<std::pair<char32_t, std::string>> utf8_characters(std::string_view text) {
    std::vector<std::pair<char32_t, std::string>> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t code = lead;
        // The lead byte gives the length and the top bits, and each following byte adds six more.
        // "é" is the bytes c3 a9: c3 gives length 2 and code 3, then a9 adds 41, so the code is 3
        // × 64 + 41 = 233.
        if (lead >= 0xf0) length = 4, code = lead & 0x07;
        else if (lead >= 0xe0) length = 3, code = lead & 0x0f;
        else if (lead >= 0xc0) length = 2, code = lead & 0x1f;
        // A character cut off by the end of the text counts as a single byte, which also keeps the
        // loop below from reading past the end.
        if (i + length > text.size()) length = 1, code = lead;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Only the lead byte is given up, so the next pass starts at the byte after it and a
            // good character there is not swallowed.
            if ((next & 0xc0) != 0x80) {
                length = 1;
                code = lead;
                break;
            }
            code = (code << 6) | (next & 0x3f);
        }
        out.emplace_back(code, std::string(text.substr(i, length)));
        i += length;
    }
    return out;
}

// Letter advances are measured at this size, while the drawn size comes from the title style. The
// two must agree, or the letters crowd or drift apart.
constexpr double TITLE_FONT_SIZE = 96.0;
constexpr int CAMPAIGN_COMPLETE_TITLE_Z = 20;
constexpr double MAIN_MENU_FIRST_GLOW = 12.0;
constexpr double CAMPAIGN_COMPLETE_FIRST_GLOW = 10.0;

}  // namespace

// [SECTION] title letters
TitleLetters::TitleLetters(UiScreen screen) : Control("TitleLetters"), screen_(screen) {
    set_pointer_filter(engine::PointerFilter::ignore);
    set_anchors_and_offsets_preset(engine::LayoutPreset::full_rect);
    glow_countdown_ = screen == UiScreen::campaign_complete ? CAMPAIGN_COMPLETE_FIRST_GLOW : MAIN_MENU_FIRST_GLOW;
    if (screen == UiScreen::campaign_complete) set_z_index(CAMPAIGN_COMPLETE_TITLE_Z);
}

void TitleLetters::build(const std::string& text, double base_y) {
    base_y_ = base_y;
    // A letter that has already gone leaves a null reference and is skipped.
    for (auto& letter : letters_)
        if (engine::Label* old = letter.get()) remove_child(*old);
    letters_.clear();

    const engine::LabelStyle style = UiStyle::_make_title_label_settings(screen_);
    const auto characters = utf8_characters(text);
    // Widths are gathered first because the row's left edge depends on their sum. Without a font,
    // the 17 characters of the game title take 17 × 48 = 816 pixels, so the row starts at 640 -
    // 408 = 232.
    std::vector<double> widths;
    double total = 0.0;
    for (const auto& [code, bytes] : characters) {
        const double width =
            style.font ? style.font->glyph_advance(code, static_cast<int>(TITLE_FONT_SIZE)) : TITLE_FONT_SIZE / 2.0;
        widths.push_back(width);
        total += width;
    }
    double x = engine::LOGICAL_WIDTH / 2.0 - total / 2.0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        auto& letter = create_child<engine::Label>("Letter" + std::to_string(i), characters[i].second);
        letter.set_style(style);
        letter.set_pointer_filter(engine::PointerFilter::ignore);
        letter.set_position({x, base_y});
        letters_.push_back(letter.weak_ref<engine::Label>());
        x += widths[i];
    }
}

void TitleLetters::_process(double dt) {
    // With no letters yet, neither the bob clock nor the glow countdown runs.
    if (letters_.empty()) return;
    title_clock_ += dt;
    const double amplitude = GameConfig::float_value("ui", "title_bob_amplitude", 6.0);
    const double speed = GameConfig::float_value("ui", "title_bob_speed", 3.0);
    const double phase_gap = GameConfig::float_value("ui", "title_bob_phase_gap", 0.35);
    for (std::size_t i = 0; i < letters_.size(); ++i) {
        engine::Label* letter = letters_[i].get();
        if (!letter) continue;
        // Each letter repeats its left neighbour's movement a little later. At the default speed 3
        // and gap 0.35 the delay is 0.35 / 3, about 0.12 seconds.
        const double wave = std::sin(title_clock_ * speed - static_cast<double>(i) * phase_gap);
        // The height is worked out from the base line every frame, not added to the last one, so
        // it cannot drift. With base 30 and amplitude 6 it stays between 24 and 36.
        letter->set_position({letter->position().x, base_y_ + wave * amplitude});
    }

    glow_countdown_ -= dt;
    if (glow_countdown_ <= 0.0) {
        // The countdown is replaced, not topped up, so a long frame starts one sweep at most and
        // its overrun is dropped.
        glow_countdown_ = engine::Rng::global().randf_range(GameConfig::float_value("ui", "title_glow_min_seconds", 10.0),
                                                            GameConfig::float_value("ui", "title_glow_max_seconds", 15.0));
        _play_title_glow();
    }
}

void TitleLetters::_play_title_glow() {
    const bool sine = screen_ != UiScreen::campaign_complete;
    const engine::Ease up = sine ? engine::Ease::sine_out : engine::Ease::linear;
    const engine::Ease down = sine ? engine::Ease::sine_in : engine::Ease::linear;
    for (std::size_t i = 0; i < letters_.size(); ++i) {
        engine::Label* letter = letters_[i].get();
        if (!letter || letter->text() == " ") continue;
        // The steps below capture the raw letter pointer, so this tween must not outlive the
        // letter it is created on.
        auto glow = letter->create_tween();
        // Letter 16 waits 16 × 0.04 = 0.64 seconds and is done 0.42 seconds later, well inside the
        // default 10 second minimum between sweeps.
        glow->interval(static_cast<double>(i) * TITLE_GLOW_LETTER_STEP);
        glow->track(TITLE_GLOW_UP_SECONDS,
                    [letter](double t) { letter->set_modulate(engine::Color::white().lerp(TITLE_GLOW_TINT, t)); }, up);
        glow->track(TITLE_GLOW_DOWN_SECONDS,
                    [letter](double t) { letter->set_modulate(TITLE_GLOW_TINT.lerp(engine::Color::white(), t)); }, down);
        glow->callback([letter] { letter->set_modulate(engine::Color::white()); });  // exactly, whatever the easing's last step
    }
}

TitleLetters& _build_title(engine::Node& parent, const std::string& text, double base_y, UiScreen screen) {
    auto& title = parent.create_child<TitleLetters>(screen);
    title.build(text, base_y);
    return title;
}

// [SECTION] flag and barrel
std::vector<engine::TextureRef> cut_sheet_columns(const engine::TextureRef& sheet, int columns) {
    std::vector<engine::TextureRef> frames;
    if (!sheet) return frames;
    columns = std::max(1, columns);
    // Whole-number division: a sheet 100 pixels wide with 7 columns gives frames of 14 and leaves
    // 2 pixels unused. More columns than pixels would give a width of 0, which the flag's caller
    // rules out by clamping.
    const int frame_width = sheet->width() / columns;
    for (int i = 0; i < columns; ++i)
        if (engine::TextureRef frame = sheet->copy_region(i * frame_width, 0, frame_width, sheet->height()))
            frames.push_back(std::move(frame));
    return frames;
}

engine::AnimatedSprite* _add_main_menu_flag(engine::Node& parent, UiScreen screen) {
    const std::string path =
        GameConfig::text_value("ui", "main_menu_flag_sheet", "pack://assets/sprites/kv-flag-sheet.png");
    // An empty path means no flag and no warning, unlike a sheet that fails to load.
    if (path.empty()) return nullptr;
    engine::TextureRef sheet = engine::load_texture(path);
    if (!sheet) {
        if (screen == UiScreen::main_menu) engine::log_warning("Could not load main menu flag sheet: " + path);
        return nullptr;
    }
    // The upper bound keeps each frame at least one pixel wide. The inner max keeps the bounds in
    // order, since clamp is undefined when the upper one is below the lower. Clamping happens in
    // 64 bits, before the value is narrowed to int.
    const auto columns = static_cast<int>(std::clamp<std::int64_t>(
        GameConfig::int_value("ui", "main_menu_flag_columns", 7), 1, std::max(1, sheet->width())));
    engine::SpriteAnimation wave{.fps = GameConfig::float_value("ui", "main_menu_flag_fps", 8.0), .loop = true};
    for (engine::TextureRef& frame : cut_sheet_columns(sheet, columns)) wave.frames.push_back({std::move(frame)});

    const bool main_menu = screen != UiScreen::campaign_complete;
    auto& flag = parent.create_child<engine::AnimatedSprite>(main_menu ? "MainMenuFlag" : "CampaignCompleteFlag");
    flag.add_animation("wave", std::move(wave));
    flag.set_centered(true);
    flag.set_position({GameConfig::float_value("ui", "main_menu_flag_x", 750.0),
                       GameConfig::float_value("ui", "main_menu_flag_y", 514.0)});
    const double scale = GameConfig::float_value("ui", "main_menu_flag_scale", 0.34);
    flag.set_scale({scale, scale});
    // Kept one below the barrel's layer on both screens by default (2 under 3, 30 under 31), so
    // the barrel draws in front.
    flag.set_z_index(main_menu ? 2 : 30);
    flag.play("wave");
    return &flag;
}

engine::Sprite* _add_main_menu_barrel(engine::Node& parent, UiScreen screen) {
    const std::string path =
        GameConfig::text_value("ui", "main_menu_barrel_image", "pack://assets/menu/main_menu_barrel.png");
    if (path.empty()) return nullptr;
    engine::TextureRef picture = engine::load_texture(path);
    if (!picture) {
        if (screen == UiScreen::main_menu) engine::log_warning("Could not load main menu barrel image: " + path);
        return nullptr;
    }
    const bool main_menu = screen != UiScreen::campaign_complete;
    auto& barrel = parent.create_child<engine::Sprite>(main_menu ? "MainMenuBarrel" : "CampaignCompleteBarrel");
    barrel.set_texture(std::move(picture));
    barrel.set_centered(true);
    barrel.set_position({GameConfig::float_value("ui", "main_menu_barrel_x", 604.0),
                         GameConfig::float_value("ui", "main_menu_barrel_y", 566.0)});
    const double scale = GameConfig::float_value("ui", "main_menu_barrel_scale", 1.0);
    barrel.set_scale({scale, scale});
    // Only the layer outside the campaign complete screen is configurable. A configured value
    // below 2 would put the barrel behind the flag.
    barrel.set_z_index(main_menu ? static_cast<int>(GameConfig::int_value("ui", "main_menu_barrel_z_index", 3)) : 31);
    return &barrel;
}

// [SECTION] version label
engine::Label& _add_version_label(engine::Node& parent, UiScreen screen) {
    auto& label = parent.create_child<engine::Label>("VersionLabel",
                                                     "Ver. " + GameConfig::text_value("game", "game_version", "0.0.0"));
    const double shadow = screen == UiScreen::campaign_complete ? 3.0 : 2.0;
    label.set_style(engine::LabelStyle{
        .font = UiStyle::_load_ui_font(screen),
        .size = MenuLayout::text_size(16),
        .color = UiStyle::COLOR_GOLD.with_alpha(0.82),
        .shadow_color = UiStyle::COLOR_INK,
        .shadow_offset = {shadow, shadow},
    });
    label.set_align(engine::HAlign::right, engine::VAlign::bottom);
    label.set_pointer_filter(engine::PointerFilter::ignore);
    // All four anchors sit on the bottom-right corner, so the negative offsets below count from
    // there and give a box 162 by 24 pixels.
    label.set_anchors({1.0, 1.0, 1.0, 1.0});
    label.set_offsets({-180.0, -34.0, -18.0, -10.0});
    label.set_grow_horizontal(engine::GrowDirection::begin);
    label.set_grow_vertical(engine::GrowDirection::begin);
    return label;
}

// [SECTION] panel fitting
void _fit_panel_to(engine::Control& content, engine::Control& panel, double bottom_padding) {
    // The size is read once, here, so the content needs all its children before this call; later
    // additions do not resize the panel.
    const engine::Vec2 half = content.combined_minimum_size() * 0.5;
    const engine::Anchors centre{0.5, 0.5, 0.5, 0.5};
    const double pad = UiStyle::PANEL_PADDING;
    content.set_anchors(centre);
    // Offsets run both ways from the screen centre: content 548 wide gets -274 and 274.
    content.set_offsets({-half.x, -half.y, half.x, half.y});
    panel.set_anchors(centre);
    // Only the panel's lower edge uses the bottom padding. A different value there makes the panel
    // lopsided but leaves the content centred.
    panel.set_offsets({-half.x - pad, -half.y - pad, half.x + pad, half.y + bottom_padding});
}

}  // namespace skyrend
