/*
 * Puts up a canvas layer with two outlined labels in the top left corner: a gold tag and, under
 * it, a line worded for touch or for keys. The constructor fixes the layer, the process mode and
 * the wording flag; _ready() then creates the labels as children.
 */
#include "game/attract/demo_tag.h"

#include "engine/ui/label.h"
#include "game/systems/ui_style.h"

namespace skyrend {

namespace {
// Where a watched replay shows its tag, above the battle's overlays and its result.
constexpr int TAG_LAYER = 30;
constexpr engine::Rect2 TAG_RECT{{24, 80}, {220, 40}};
constexpr engine::Rect2 HINT_RECT{{24, 116}, {320, 28}};
}  // namespace

// The wording comes from the caller because the demo switches the live touch option off before the
// battle is built, so that option would give the key wording even to a touch player.
DemoTag::DemoTag(bool touch) : engine::CanvasLayer("DemoTag", TAG_LAYER), touch_(touch) {
    set_process_mode(engine::ProcessMode::always);
}

void DemoTag::_ready() {
    auto label = [this](const char* name, engine::Rect2 rect, int size, engine::Color colour) -> engine::Label& {
        auto& l = create_child<engine::Label>(name);
        l.set_rect(rect);
        l.set_align(engine::HAlign::left, engine::VAlign::center);
        l.set_style({.size = size, .color = colour, .outline_size = 2});
        l.set_pointer_filter(engine::PointerFilter::ignore);
        return l;
    };
    label("Tag", TAG_RECT, 34, UiStyle::COLOR_GOLD).set_text("DEMO");
    label("Hint", HINT_RECT, 22, UiStyle::COLOR_WHITE).set_text(touch_ ? "TAP TO PLAY" : "PRESS ANY KEY TO PLAY");
}

}  // namespace skyrend
