#pragma once
// Containers: controls that size and place their visible child controls themselves, by the
// children's minimum sizes and size flags. Anchors of a child in a container are not used.
//
//   auto& column = panel.create_child<Column>("Menu");
//   column.set_separation(18);
//   column.create_child<Button>("NewGame", "NEW GAME").set_custom_minimum_size({280, 50});
//   column.combined_minimum_size();   // the buttons' heights and the gaps between them
//
// Contents:
//   [SECTION] Container: the base, and fitting a child into a rectangle
//   [SECTION] Row and Column: children side by side or one under another
//   [SECTION] Grid: children in rows of a fixed number of columns
//   [SECTION] CenterBox and MarginBox
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/box_style.h"
#include "engine/ui/control.h"

namespace engine {

// [SECTION] Container

class Container : public Control {
public:
    explicit Container(std::string name = "Container");

    /// Places `child` in `rect` by its size flags: filling the rectangle, or at its minimum
    /// size at the start, centre or end of it.
    static void fit_child_in_rect(Control& child, const Rect2& rect);

    /// Calls `fn(Control&)` for every visible child control, in order.
    template <class F>
    void for_each_layout_child(F&& fn) const {
        for (const auto& node : children()) {
            auto* c = dynamic_cast<Control*>(node.get());
            if (c && c->visible() && !c->is_queued_for_deletion()) fn(*c);
        }
    }
};

/// Where a group of children sits along a container's axis when none of them expands.
enum class BoxAlign : std::uint8_t { begin, center, end };

// [SECTION] Row and Column

/// Children in a line along one axis; `Row` and `Column` fix the axis.
class BoxContainer : public Container {
public:
    BoxContainer(std::string name, bool vertical);

    bool vertical() const { return vertical_; }
    /// Pixels between neighbouring children (4 at start).
    double separation() const { return separation_; }
    void set_separation(double px) { separation_ = px; }
    BoxAlign alignment() const { return alignment_; }
    void set_alignment(BoxAlign a) { alignment_ = a; }
    /// Wrapping: when the children need more than `max_length` pixels along the axis, they go
    /// into the fewest lines side by side (a column's into columns, left to right) that each fit,
    /// the same number of children in each but the last, every line as wide as the widest child,
    /// `line_gap` pixels apart; each child keeps its minimum length. 0 (the start): never wraps.
    void set_wrap(double max_length, double line_gap) {
        wrap_length_ = max_length;
        wrap_gap_ = line_gap;
    }
    double wrap_length() const { return wrap_length_; }
    /// Lines the children take now: 1 unless they wrap.
    int line_count() const;

    Vec2 _get_minimum_size() const override;
    void _layout_children() override;

private:
    /// Children per line when they wrap; 0 when they fit in one.
    std::size_t _children_per_line(const std::vector<double>& mins) const;
    /// Minimum sizes along and across the axis of the visible children, in order.
    void _measure(std::vector<double>& along, std::vector<double>& across) const;
    void _layout_wrapped(const std::vector<double>& mins, const std::vector<double>& across_mins, std::size_t per_line);

    bool vertical_;
    double separation_ = 4.0;
    BoxAlign alignment_ = BoxAlign::begin;
    double wrap_length_ = 0.0;
    double wrap_gap_ = 0.0;
    std::vector<double> lengths_;  ///< scratch, kept to avoid allocating every frame
};

/// Children side by side, left to right.
class Row : public BoxContainer {
public:
    explicit Row(std::string name = "Row") : BoxContainer(std::move(name), false) {}
};

/// Children one under another, top to bottom.
class Column : public BoxContainer {
public:
    explicit Column(std::string name = "Column") : BoxContainer(std::move(name), true) {}
};

/// Shares `available` pixels among items of minimum `mins`: expanding items (ratio > 0) split
/// what the others leave in proportion to their ratios, but never below their minimum.
/// Writes each item's length to `out`.
void distribute_lengths(const std::vector<double>& mins, const std::vector<double>& ratios,
                        double available, std::vector<double>& out);

// [SECTION] Grid

/// Children in rows of `columns` cells; a column is as wide as its widest child, a row as high
/// as its highest. Columns (rows) holding a child that expands share the free space.
class Grid : public Container {
public:
    explicit Grid(std::string name = "Grid", int columns = 1);

    int columns() const { return columns_; }
    void set_columns(int columns) { columns_ = columns < 1 ? 1 : columns; }
    /// Pixels between columns and between rows (4 at start).
    double h_separation() const { return h_separation_; }
    double v_separation() const { return v_separation_; }
    void set_h_separation(double px) { h_separation_ = px; }
    void set_v_separation(double px) { v_separation_ = px; }

    Vec2 _get_minimum_size() const override;
    void _layout_children() override;

private:
    /// Minimum widths of the columns and heights of the rows, and which of them expand.
    void _measure(std::vector<double>& col_min, std::vector<double>& row_min,
                  std::vector<double>& col_expand, std::vector<double>& row_expand) const;

    int columns_;
    double h_separation_ = 4.0;
    double v_separation_ = 4.0;
    std::vector<double> col_min_, row_min_, col_expand_, row_expand_, widths_, heights_;  ///< scratch
};

// [SECTION] CenterBox and MarginBox

/// Each child at its minimum size, centred.
class CenterBox : public Container {
public:
    explicit CenterBox(std::string name = "CenterBox") : Container(std::move(name)) {}
    Vec2 _get_minimum_size() const override;
    void _layout_children() override;
};

/// Each child in the rectangle left inside the margins.
class MarginBox : public Container {
public:
    explicit MarginBox(std::string name = "MarginBox", BoxSides margins = {})
        : Container(std::move(name)), margins_(margins) {}
    const BoxSides& margins() const { return margins_; }
    void set_margins(const BoxSides& m) { margins_ = m; }
    Vec2 _get_minimum_size() const override;
    void _layout_children() override;

private:
    BoxSides margins_;
};

}  // namespace engine
