#pragma once
// Flat backgrounds: a panel drawn in a box style, a panel that also holds its content inside
// the style's margins, and a plain colour fill (veils and dims).
//
//   auto& panel = menu.create_child<Panel>("MainPanel", panel_style);
//   panel.set_rect({460, 200, 360, 380});
//   auto& badge = overlay.create_child<PanelBox>("NewBestBadge", BoxStyle{.draw_center = false});
//   auto& dim = popup.create_child<ColorBox>("Dim", ink.with_alpha(0.48));
//   dim.set_anchors_and_offsets_preset(LayoutPreset::full_rect);
#include <optional>
#include <string>

#include "engine/ui/box_style.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"

namespace engine {

/// A rectangle drawn in a box style; children are placed by their own anchors. Takes the
/// pointer (filter stop) so what lies beneath cannot be clicked through it.
class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel", std::optional<BoxStyle> style = std::nullopt);
    const std::optional<BoxStyle>& style() const { return style_; }
    /// Nothing draws without a style.
    void set_style(std::optional<BoxStyle> style) { style_ = std::move(style); }
    Vec2 _get_minimum_size() const override;
    void _draw(Canvas& canvas) override;

private:
    std::optional<BoxStyle> style_;
};

/// A container drawn in a box style that fits its children inside the style's content margins.
class PanelBox : public Container {
public:
    explicit PanelBox(std::string name = "PanelBox", std::optional<BoxStyle> style = std::nullopt);
    const std::optional<BoxStyle>& style() const { return style_; }
    void set_style(std::optional<BoxStyle> style) { style_ = std::move(style); }
    Vec2 _get_minimum_size() const override;
    void _layout_children() override;
    void _draw(Canvas& canvas) override;

private:
    std::optional<BoxStyle> style_;
};

/// A rectangle filled with one colour; takes the pointer (filter stop).
class ColorBox : public Control {
public:
    explicit ColorBox(std::string name = "ColorBox", Color color = Color::white());
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    void _draw(Canvas& canvas) override;

private:
    Color color_;
};

}  // namespace engine
