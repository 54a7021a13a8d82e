#pragma once
// Controls: the rectangles the menus and overlays are built of. A control is a Node2D, so it
// draws in the same pass as everything else, takes its parent's tint and visibility, and can be
// scaled or turned about its pivot (pops). Its rectangle comes from anchors and offsets against
// its parent control (or the 1280 × 720 screen), or from the container it sits in.
//
//   auto& label = overlay.create_child<Label>("Score");
//   label.set_anchors_and_offsets_preset(LayoutPreset::center);    // stays centred
//   auto& button = overlay.create_child<Button>("Ok", "OK");
//   button.set_rect({500, 388, 280, 50});
//   button.pressed.connect(scene, [&] { ... });
//   button.set_pivot_offset(button.size() * 0.5);                  // pops about its centre
//
// Contents:
//   [SECTION] kinds: pointer filter, focus mode, size flags, layout presets
//   [SECTION] Control: rectangle, anchors, minimum size, pivot, input, focus, theme
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/input.h"
#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/math/rect.h"
#include "engine/render/draw_tree.h"
#include "engine/render/text.h"
#include "engine/ui/label_style.h"
#include "engine/ui/theme.h"

namespace engine {

// [SECTION] kinds

/// What a control does with the pointer over it.
enum class PointerFilter : std::uint8_t {
    stop,    ///< takes pointer events; they go no further
    pass,    ///< takes them; what it leaves unhandled goes on to the control it sits in
    ignore,  ///< never takes them; the controls behind it (and its own children) still can
};

/// Whether a control takes keyboard focus.
enum class FocusMode : std::uint8_t {
    none,   ///< never
    click,  ///< when clicked or given it in code
    all,    ///< as click (and any future keyboard navigation)
};

/// How a container sizes a child along one axis. Combine with `|`.
enum class SizeFlags : std::uint8_t {
    shrink_begin = 0,   ///< minimum size, at the start
    fill = 1,           ///< the whole space given to it
    expand = 2,         ///< asks for a share of the free space
    expand_fill = 3,
    shrink_center = 4,  ///< minimum size, centred
    shrink_end = 8,     ///< minimum size, at the end
};
constexpr SizeFlags operator|(SizeFlags a, SizeFlags b) {
    return static_cast<SizeFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has_flag(SizeFlags flags, SizeFlags bit) {
    return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(bit)) != 0;
}

/// Where a control's anchors sit in its parent (fractions of the parent's width and height).
enum class LayoutPreset : std::uint8_t {
    top_left, top_right, bottom_left, bottom_right,
    center_left, center_top, center_right, center_bottom, center,
    left_wide, top_wide, right_wide, bottom_wide, full_rect,
};

/// Which way a control grows when its minimum size exceeds its offsets.
enum class GrowDirection : std::uint8_t { begin, end, both };

/// Horizontal text placement.
enum class HAlign : std::uint8_t { left, center, right };
/// Vertical text placement.
enum class VAlign : std::uint8_t { top, center, bottom };

/// Anchor fractions 0..1 of the parent's size, per side.
struct Anchors {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    constexpr bool operator==(const Anchors&) const = default;
};
/// Pixels added to the anchored edges, per side.
struct Offsets {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    constexpr bool operator==(const Offsets&) const = default;
};

// [SECTION] Control

class Control : public Node2D, public ClipsChildren {
public:
    explicit Control(std::string name = "Control");

    // --- rectangle ----------------------------------------------------------------------
    /// Top-left corner in the parent's coordinates, before scale and rotation about the pivot.
    Vec2 position() const;
    /// Moves the rectangle, keeping its size (the offsets follow).
    void set_position(Vec2 position);
    Vec2 size() const { return size_; }
    /// Resizes, never below the minimum size (the offsets follow).
    void set_size(Vec2 size);
    /// The rectangle in the parent's coordinates.
    Rect2 rect() const { return {position(), size_}; }
    void set_rect(const Rect2& rect);
    /// Moves the rectangle's top-left corner to a point of its canvas (battlefield or layer).
    void set_global_position(Vec2 point);
    /// Local coordinates to the screen (1280 × 720), through the screen layer's offset.
    Transform2D screen_transform() const;
    /// The rectangle on the screen (ignores rotation).
    Rect2 global_rect() const;

    // --- anchors and offsets ------------------------------------------------------------
    const Anchors& anchors() const { return anchors_; }
    const Offsets& offsets() const { return offsets_; }
    /// Sets the anchors alone; the offsets keep their numbers.
    void set_anchors(const Anchors& anchors);
    void set_offsets(const Offsets& offsets);
    /// Anchors (and grow directions) of a preset; the offsets keep their numbers.
    void set_anchors_preset(LayoutPreset preset);
    /// Anchors of a preset and offsets that place the control there at its present size
    /// (at least its minimum), `margin` pixels in from the anchored edges.
    void set_anchors_and_offsets_preset(LayoutPreset preset, double margin = 0.0);
    GrowDirection grow_horizontal() const { return grow_h_; }
    GrowDirection grow_vertical() const { return grow_v_; }
    void set_grow_horizontal(GrowDirection g) { grow_h_ = g; }
    void set_grow_vertical(GrowDirection g) { grow_v_ = g; }
    /// The size anchors measure against: the parent control's size, or the screen's.
    Vec2 parent_area_size() const;

    // --- minimum size and container flags -----------------------------------------------
    Vec2 custom_minimum_size() const { return custom_minimum_size_; }
    void set_custom_minimum_size(Vec2 size);
    /// The larger of the custom minimum and what the content needs, per axis.
    Vec2 combined_minimum_size() const;
    SizeFlags size_flags_horizontal() const { return size_flags_h_; }
    SizeFlags size_flags_vertical() const { return size_flags_v_; }
    void set_size_flags_horizontal(SizeFlags f) { size_flags_h_ = f; }
    void set_size_flags_vertical(SizeFlags f) { size_flags_v_ = f; }
    /// Share of a container's free space relative to other expanding children.
    double stretch_ratio() const { return stretch_ratio_; }
    void set_stretch_ratio(double r) { stretch_ratio_ = r > 0.0 ? r : 0.0; }

    // --- transform about the pivot ------------------------------------------------------
    /// Point (local pixels from the top-left) that scale and rotation turn about.
    Vec2 pivot_offset() const { return pivot_; }
    void set_pivot_offset(Vec2 pivot);
    /// Scales about the pivot; the rectangle's place does not change.
    void set_scale(Vec2 scale);
    /// Turns about the pivot, radians clockwise.
    void set_rotation(double radians);

    // --- pointer and focus --------------------------------------------------------------
    PointerFilter pointer_filter() const { return pointer_filter_; }
    void set_pointer_filter(PointerFilter f) { pointer_filter_ = f; }
    /// True while the pointer is over this control (as the top-most one that takes it).
    bool is_hovered() const { return hovered_; }
    FocusMode focus_mode() const { return focus_mode_; }
    void set_focus_mode(FocusMode m);
    /// Takes the keyboard focus (needs a focus mode other than none, the UI installed on the
    /// tree, and the control inside it).
    void grab_focus();
    bool has_focus() const;
    void release_focus();
    /// Children are clipped to this rectangle when drawn, and cannot be hit outside it.
    bool clip_contents() const { return clip_contents_; }
    void set_clip_contents(bool clip) { clip_contents_ = clip; }
    /// For the draw pass: the rectangle while clip_contents is on.
    std::optional<Rect2> children_clip_rect() const override;
    /// Shown when the pointer rests on the control; empty for none.
    const std::string& tooltip_text() const { return tooltip_; }
    void set_tooltip_text(std::string text) { tooltip_ = std::move(text); }

    // --- theme --------------------------------------------------------------------------
    const ThemeRef& theme() const { return theme_; }
    /// Gives this control and everything below it a theme; null clears it.
    void set_theme(ThemeRef theme) { theme_ = std::move(theme); }
    /// The nearest theme among this control and its ancestors, or null.
    const Theme* find_theme() const;
    /// A text style with the theme's font, size and colour filled in where `own` leaves them.
    TextStyle resolve_text_style(const LabelStyle& own) const;

    // --- signals ------------------------------------------------------------------------
    Signal<> pointer_entered;          ///< the pointer came over this control
    Signal<> pointer_exited;           ///< the pointer left it (or it was hidden)
    Signal<InputEvent&> gui_input;     ///< an event for this control, position in local pixels
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> resized;                  ///< the size changed

    // --- hooks --------------------------------------------------------------------------
    /// The size the content needs (text, children of a container), pixels.
    virtual Vec2 _get_minimum_size() const { return {}; }
    /// An event for this control; positions are local. Set `handled` to keep it here.
    virtual void _gui_input(InputEvent& /*event*/) {}
    /// Whether a local point lies on the control (its rectangle by default).
    virtual bool _has_point(Vec2 local) const;
    /// After this control's rectangle is final in the layout pass: place the children.
    virtual void _layout_children() {}
    virtual void _focus_entered() {}
    virtual void _focus_exited() {}
    virtual void _pointer_entered() {}
    virtual void _pointer_exited() {}
    /// True for controls that take typed text while focused (the on-screen keyboard shows).
    virtual bool _wants_text_input() const { return false; }

    // --- used by the UI module ----------------------------------------------------------
    /// Places the rectangle from the anchors and offsets, grown to the minimum size.
    void _apply_anchors();
    /// Places the rectangle exactly (containers do this for their children).
    void _set_rect_exact(const Rect2& rect);
    void _set_hovered(bool hovered);

private:
    void _set_size_raw(Vec2 size);
    void _place(Vec2 rect_position);
    void _update_offsets_from_rect(const Rect2& rect);

    Vec2 size_;
    Vec2 custom_minimum_size_;
    Anchors anchors_;
    Offsets offsets_;
    GrowDirection grow_h_ = GrowDirection::end;
    GrowDirection grow_v_ = GrowDirection::end;
    SizeFlags size_flags_h_ = SizeFlags::fill;
    SizeFlags size_flags_v_ = SizeFlags::fill;
    double stretch_ratio_ = 1.0;
    Vec2 pivot_;
    PointerFilter pointer_filter_ = PointerFilter::stop;
    FocusMode focus_mode_ = FocusMode::none;
    bool hovered_ = false;
    bool clip_contents_ = false;
    std::string tooltip_;
    ThemeRef theme_;
};

/// The control a node sits in: its parent when that is a control, else null.
Control* parent_control(const Node& node);

}  // namespace engine
