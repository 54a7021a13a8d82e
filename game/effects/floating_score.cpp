/*
 * Shows a signed amount that drifts upward and turns transparent until its age reaches its
 * lifetime. _ready finds the label and keeps a weak reference to it; setup needs that reference to
 * fill in text and style, so it has to run after the node has entered the tree. _process drives
 * both movement and alpha from dt.
 */
#include "game/effects/floating_score.h"

#include <algorithm>
#include <string>

#include "game/systems/game_config.h"
#include "game/systems/number_format.h"
#include "game/systems/ui_style.h"

namespace skyrend {

FloatingScore::FloatingScore() : Node2D("FloatingScore") {}

void FloatingScore::_ready() {
    set_z_index(static_cast<int>(GameConfig::int_value("floating_score", "z_index", 120)));
    if (auto* label = dynamic_cast<engine::Label*>(find_child("Label"))) label_ = label->weak_ref<engine::Label>();
}

void FloatingScore::setup(int amount, engine::Vec2 spawn_position) {
    set_position(spawn_position);
    // The floor keeps the division by lifetime_ in _process away from zero.
    lifetime_ = std::max(0.05, GameConfig::float_value("floating_score", "lifetime", 0.85));
    rise_speed_ = GameConfig::float_value("floating_score", "rise_speed", 46.0);
    age_ = 0.0;

    engine::Label* label = label_.get();
    if (!label) return;
    // The minus sign comes from format_number, so just the plus is added; zero shows as "+0".
    label->set_text((amount >= 0 ? "+" : "") + format_number(std::int64_t{amount}));  // "+1,200", "-5"

    const engine::Color fallback_outline = *engine::Color::from_hex("#1e1834");
    const engine::Color fallback_positive = *engine::Color::from_hex("#ffe763");
    const engine::Color fallback_negative = *engine::Color::from_hex("#f05e5e");
    const int font_size = static_cast<int>(GameConfig::int_value("floating_score", "font_size", 20));
    label->set_style(engine::LabelStyle{
        .font = UiStyle::_load_ui_font_quietly(),
        .size = font_size,
        .color = amount >= 0
                     ? GameConfig::color_value("floating_score", "positive_color", "#ffe763", fallback_positive)
                     : GameConfig::color_value("floating_score", "negative_color", "#f05e5e", fallback_negative),
        .outline_size = static_cast<int>(GameConfig::int_value("floating_score", "outline_size", 4)),
        .outline_color = GameConfig::color_value("floating_score", "outline_color", "#1e1834", fallback_outline),
    });
    label->set_align(engine::HAlign::center, engine::VAlign::center);
    label->set_pointer_filter(engine::PointerFilter::ignore);
    // A box centred on the score's position, growing both ways should the text need more room.
    label->set_grow_horizontal(engine::GrowDirection::both);
    label->set_grow_vertical(engine::GrowDirection::both);
    const double height = std::max(1, font_size) * 2.0;
    // The box is relative to this node: font size 20 gives a height of 40, so it spans -80 to 80
    // across and -20 to 20 down.
    label->set_rect({-LABEL_BOX_WIDTH / 2.0, -height / 2.0, LABEL_BOX_WIDTH, height});
    label->set_modulate(engine::Color::white());
}

void FloatingScore::_process(double dt) {
    age_ += dt;
    set_position(position() - engine::Vec2{0.0, rise_speed_ * dt});
    // Alpha falls linearly: at an age of 0.34 with a lifetime of 0.85 it is 0.6. The clamp covers
    // the last frame, where the age may pass the lifetime.
    if (engine::Label* label = label_.get())
        label->set_modulate(engine::Color::white().with_alpha(std::clamp(1.0 - age_ / lifetime_, 0.0, 1.0)));
    if (age_ >= lifetime_) queue_free();
}

}  // namespace skyrend
